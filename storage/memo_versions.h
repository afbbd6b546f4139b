#pragma once

#include "stored_file.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace mbp {

// The other versions of a memo that lie next to its file: what this program kept when it
// saved over a file changed elsewhere or could not store a memo at all, and what the sync
// engines keep when two machines changed the same memo. Each is named after the memo file's
// name without ".dat" (its stem):
//   STEM.conflict.dat, STEM.conflict-N.dat           this program's conflict copies
//   STEM.recovered.txt, STEM.recovered-N.txt          this program's recovery files, UTF-8
//   STEM.journal.txt, STEM.journal-N.txt              what was typed and not stored, UTF-8,
//                                                     in the journal folder (memo_journal.h)
//   STEM.sync-conflict-YYYYMMDD-HHMMSS-DEVICE.dat     Syncthing
//   STEM (conflicted copy YYYY-MM-DD HHMMSS).dat      Nextcloud
//   STEM (WHO's conflicted copy YYYY-MM-DD).dat       Dropbox
//   STEM (N).dat                                      Dropbox and others: a numbered copy
// The engines copy this program's own files too, and copies of copies, each adding its mark
// before the extension: STEM.recovered.sync-conflict-…-DEVICE.txt is a recovery file that
// Syncthing kept aside, and still UTF-8.
enum class VersionKind { ConflictCopy, Recovered, Syncthing, Nextcloud, Dropbox, Numbered,
                         Journal };

struct MemoVersion {
    QString fileName;
    VersionKind kind;   // for this program's own files, what they hold, whoever copied them
    QDateTime modified; // the file's last change, local time
    std::optional<VersionKind> copiedBy = std::nullopt; // the engine that made this copy of one
};

// What a version's name tells: what it is, and which engine copied it, for this program's own
// kept files that an engine copied.
struct VersionName {
    VersionKind kind;
    std::optional<VersionKind> copiedBy;
};
std::optional<VersionName> parseVersionName(QStringView memoFileName, QStringView candidate);

// Which kind of version of the memo file memoFileName a file called candidate is, if any.
// Both are plain names in one directory.
std::optional<VersionKind> versionKindOf(QStringView memoFileName, QStringView candidate);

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

// While a sync engine replaces a file it first writes a temporary copy, then removes the old
// name and renames the copy to it, so for a moment the name is missing. Waits, for at most
// about a second, until such a replacement of fileName is over; true when fileName exists
// afterwards. A file that is missing with no replacement under way (no temporary, or one left
// by an interrupted transfer, unchanged for a few seconds) returns false at once.
bool waitForReplacementBySyncEngine(const QString &fileName);

} // namespace mbp
