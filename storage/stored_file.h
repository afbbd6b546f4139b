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
    Other,      // see the system's own text
};

struct FileStatus {
    FileError error = FileError::None;
    QString systemText; // strerror() of the failing call, for the details
    bool ok() const { return error == FileError::None; }
};

struct FileContents {
    FileStatus status;
    QByteArray bytes;
};

// The whole file, when it is a regular file (or a symbolic link to one) of at most
// MaxStoredFileSize bytes. Never blocks, never creates anything.
FileContents readStoredFile(const QString &fileName);

// At most the first size bytes of the file, on the same terms.
FileContents readStoredFileHead(const QString &fileName, qsizetype size);

// Replaces the file with bytes: a temporary file in the same directory is written, synced,
// and renamed over it, and the directory is synced; any failure leaves the earlier file as it
// was and is reported. A symbolic link is followed, so the link stays and its target changes.
// A new file gets the usual permissions; a replaced one keeps its own.
FileStatus replaceStoredFile(const QString &fileName, const QByteArray &bytes);

// A name next to fileName that no file has yet: "todo.dat" with "conflict" gives
// "todo.conflict.dat", then "todo.conflict-2.dat" and so on; suffix is the new extension
// (empty: keep the file's own).
QString unusedSiblingName(const QString &fileName, const QString &tag, const QString &suffix = {});

// Removes the temporary files a save interrupted by a kill left in directory.
void removeStaleTemporaries(const QString &directory);

} // namespace mbp
