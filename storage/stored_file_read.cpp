#include "stored_file.h"

#include "system_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>
#include <time.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

// Opens path for reading when it is a regular file (or a link to one), without blocking;
// otherwise -1, with why in status.
int openRegularFile(const QByteArray &path, struct stat &st, FileStatus &status)
{
    // Look before opening: opening a FIFO or a device can block or have effects of its own.
    if (::stat(path.constData(), &st) != 0) {
        status = errno == ENOENT ? failure(FileError::Missing) : failure(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        status = failure(FileError::NotRegularFile);
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = errno == ENOENT ? failure(FileError::Missing) : failure(errno);
        return -1;
    }
    // Something else may have been put there between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        status = failure(FileError::NotRegularFile);
        return -1;
    }
    return fd;
}

} // namespace

FileContents readStoredFile(const QString &fileName, qint64 largest)
{
    FileContents result;
    struct stat st;
    Descriptor fd(openRegularFile(QFile::encodeName(fileName), st, result.status));
    if (fd.get() < 0)
        return result;
    if (st.st_size > largest) {
        result.status = failure(FileError::TooLarge);
        return result;
    }

    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size()) {
            if (size > largest) { // it grew while being read
                result.status = failure(FileError::TooLarge);
                return result;
            }
            bytes.resize(std::min<qsizetype>(size * 2 + 4096, largest + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + size, size_t(bytes.size() - size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = failure(errno);
            return result;
        }
        if (n == 0)
            break;
        size += n;
    }
    bytes.truncate(size);
    result.bytes = bytes;
    return result;
}

FileContents readStoredFileHead(const QString &fileName, qsizetype size)
{
    FileContents result;
    struct stat st;
    Descriptor fd(openRegularFile(QFile::encodeName(fileName), st, result.status));
    if (fd.get() < 0)
        return result;
    QByteArray head(size, Qt::Uninitialized);
    ssize_t got;
    do
        got = ::read(fd.get(), head.data(), size_t(size));
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        result.status = failure(errno);
        return result;
    }
    head.truncate(got);
    result.bytes = head;
    return result;
}

bool folderExists(const QString &fileName)
{
    struct stat st;
    // A removed directory that is still some process's working directory can be looked at,
    // but has no links left.
    return ::stat(QFile::encodeName(QFileInfo(fileName).path()).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_nlink > 0;
}

bool mayReplace(const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT;
    return (st.st_mode & 0222) != 0 &&
           ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

bool waitForReplacementBySyncEngine(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QByteArray name = QFile::encodeName(fileName);
    const QByteArray temporary =
        QFile::encodeName(info.dir().filePath(QStringLiteral(".syncthing.%1.tmp").arg(info.fileName())));
    auto exists = [](const QByteArray &path) {
        struct stat st;
        return ::lstat(path.constData(), &st) == 0;
    };
    // The engine sets the temporary's times just before the rename, so a replacement under
    // way has a temporary changed a moment ago. One left by an interrupted transfer (the
    // engine keeps those for a day) is older, and nothing is waited for.
    auto changedJustNow = [](const QByteArray &path) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return false;
        timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec - st.st_ctim.tv_sec < 2;
    };
    if (exists(name) || !changedJustNow(temporary))
        return exists(name);
    // Syncthing renames its temporary over the name right after removing it; a second is far
    // more than that takes even on a busy machine, and short enough not to hang a window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!exists(name) && exists(temporary) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return exists(name);
}

} // namespace mbp
