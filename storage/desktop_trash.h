#pragma once

#include "stored_file.h"

#include <QDateTime>
#include <QString>

namespace mbp {

// The desktop's trash as the freedesktop.org trash layout has it, where the user's
// file manager lists what was put there and can put it back.
//
// A file on the file system of the home trash ($XDG_DATA_HOME/Trash, made with mode 0700 when
// it is missing) goes there. A file on another file system goes to that file system's top
// directory: $topdir/.Trash/$uid where the administrator made $topdir/.Trash a sticky
// directory that is no link, else $topdir/.Trash-$uid, made if need be and used only when it is
// this user's own directory. A file is never copied across file systems: when no trash on its
// own file system can take it, it stays, and the failure says so.

// The home trash of the user: $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash.
QString homeTrashFolder();

// Moves the regular file fileName to the trash, recording its place and deletedAt (local
// time) for putting it back. Missing: the file was gone already; NotRegularFile: a link, a
// directory, a FIFO or the like stands there, and is left alone.
FileStatus moveToDesktopTrash(const QString &fileName, const QString &homeTrash,
                              const QDateTime &deletedAt);

} // namespace mbp
