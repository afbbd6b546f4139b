#pragma once

#include <QStringView>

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

} // namespace mbp
