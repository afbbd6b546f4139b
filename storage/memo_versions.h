#pragma once

#include "stored_file.h"
#include "version_names.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace mbp {

// The other versions of a memo (version_names.h tells them by their names): where they are,
// what they hold, and their way to the trash.
struct MemoVersion {
    QString fileName;
    VersionKind kind;   // for this program's own files, what they hold, whoever copied them
    QDateTime modified; // the file's last change, local time
    std::optional<VersionKind> copiedBy = std::nullopt; // the engine that made this copy of one
};

// The versions of memoFileName among the regular files of its directory, and its journal in
// journalFolder when one is given, the newest first.
QList<MemoVersion> findVersions(const QString &memoFileName, const QString &journalFolder = {});

struct VersionText {
    FileStatus status;
    QString text;       // "\n" line breaks
    bool clean = true;  // false when some bytes could not be decoded
};

// A version's text, decoded as its file needs: recovery files and journals as UTF-8, the others
// as a record line in code page 932 (the memo, or the to-do file's date and memo). A recovery
// file or a journal is read whatever its size; another is TooLarge past MaxStoredFileSize.
VersionText readVersion(const MemoVersion &version);

// Moves a version to the desktop's trash (see desktop_trash.h), where the user can still get
// it back, and never into the memos' folder. Nothing is ever deleted outright: when no trash
// can take it, the file stays. A version gone meanwhile gives Missing.
FileStatus moveVersionToTrash(const MemoVersion &version, const QDateTime &deletedAt,
                              const QString &homeTrash);

} // namespace mbp
