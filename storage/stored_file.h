#pragma once

#include <QByteArray>
#include <QString>

namespace mbp {

// Reading and replacing the bytes of one stored file, safely: only regular files are read or
// replaced (a FIFO or a device would block or never end), nothing larger than a few
// megabytes is loaded, and a file is replaced only by a complete, synced copy.

// Larger files are not memos this program wrote; loading them would only freeze it.
constexpr qint64 MaxStoredFileSize = 4 * 1024 * 1024;

// Why a stored file could not be read or written, in terms a message can put into words.
enum class FileError {
    None,
    Missing,        // reading: there is no such file
    NotRegularFile, // a directory, FIFO, device or socket stands there
    TooLarge,       // reading: over MaxStoredFileSize; writing: over the size limit (EFBIG)
    NoPermission,
    DiskFull,
    ReadOnly,   // a read-only file system
    FolderGone, // the directory the file belongs in no longer exists
    Changed,    // writing: another version took the file's place while it was being saved
    Other,      // see the system's own text
};

struct FileStatus {
    FileError error = FileError::None;
    QString systemText; // strerror() of the failing call, for the details
    bool ok() const { return error == FileError::None; }
};

// How a replacement went. When ok(), the new bytes stand in the file's place.
struct StoreStatus : FileStatus {
    // False when the directory could not be synced after the rename: the new file is in
    // place, but a power cut may still bring the earlier one back. systemText says why.
    bool durable = true;
    // Where the version that another program put in the file's place during the save was
    // kept, when that happened.
    QString keptAside;
};

// What the caller last saw in the file's place: a replacement never destroys anything else.
struct SeenVersion {
    bool existed = false;
    QByteArray bytes;
};

struct FileContents {
    FileStatus status;
    QByteArray bytes;
};

// The whole file, when it is a regular file (or a symbolic link to one) of at most
// largest bytes. Never blocks, never creates anything.
FileContents readStoredFile(const QString &fileName, qint64 largest = MaxStoredFileSize);

// At most the first size bytes of the file, on the same terms.
FileContents readStoredFileHead(const QString &fileName, qsizetype size);

// Whether the directory fileName belongs in still exists; false once it was removed, even
// when it is the working directory.
bool folderExists(const QString &fileName);

// Whether the file's own mode lets this process replace it; true when there is no file yet.
// Root, whom permission bits do not stop, still leaves a file alone that nobody may write.
bool mayReplace(const QString &fileName);

// Replaces the file with bytes: a temporary file in the same directory is written, synced,
// and renamed over it, and the directory is synced; any failure before the rename leaves the
// earlier file as it was and is reported. A symbolic link, even one whose target does not
// exist yet, stays a link and its target is written. A new file gets the usual permissions;
// a replaced one keeps its own, and its owner and group where the process may set them. A
// file whose mode forbids writing is left alone (NoPermission).
//
// Given seen, the replacement swaps the files atomically and looks at what came out: a
// version other than the one seen is kept next to the file under a "conflict" name
// (keptAside). Where the file system cannot swap, the file is looked at again just before
// the rename, and a change fails the save with FileError::Changed.
StoreStatus replaceStoredFile(const QString &fileName, const QByteArray &bytes,
                              const SeenVersion *seen = nullptr);

// A name next to fileName that no file has yet: "todo.dat" with "conflict" gives
// "todo.conflict.dat", then "todo.conflict-2.dat" and so on; suffix is the new extension
// (empty: keep the file's own).
QString unusedSiblingName(const QString &fileName, const QString &tag, const QString &suffix = {});

// Removes the temporary files a save interrupted by a kill left in directory.
void removeStaleTemporaries(const QString &directory);

// While a sync engine replaces a file it first writes a temporary copy, then removes the old
// name and renames the copy to it, so for a moment the name is missing. Waits, for at most
// about a second, until such a replacement of fileName is over; true when fileName exists
// afterwards. A file that is missing with no replacement under way (no temporary, or one left
// by an interrupted transfer, unchanged for a few seconds) returns false at once.
bool waitForReplacementBySyncEngine(const QString &fileName);

} // namespace mbp
