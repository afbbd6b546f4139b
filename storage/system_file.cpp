/*
 * Maps a failed call's errno to a FileError plus the system's own message, and writes a buffer
 * through as many write calls as it takes.
 */
#include "system_file.h"

#include <cerrno>
#include <cstring>

namespace mbp {

FileStatus failure(int errnum)
{
    FileError error = FileError::Other;
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        error = FileError::DiskFull;
        break;
    case EACCES:
    case EPERM:
        error = FileError::NoPermission;
        break;
    case EROFS:
        error = FileError::ReadOnly;
        break;
    // openRegularFile checks ENOENT itself to report Missing; anywhere else, a missing entry
    // counts as FolderGone.
    case ENOENT:
    case ENOTDIR:
        error = FileError::FolderGone;
        break;
    case EFBIG:
        error = FileError::TooLarge;
        break;
    case EISDIR:
        error = FileError::NotRegularFile;
        break;
    default:
        break;
    }
    return {error, QString::fromLocal8Bit(std::strerror(errnum))};
}

FileStatus failure(FileError error)
{
    return {error, QString()};
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    // A short write, say 4 of 10 bytes, moves data on and loops for the other 6; EINTR just
    // retries.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace mbp
