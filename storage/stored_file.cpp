#include "stored_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>

#include <climits>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

// What the temporary copy of "name" is called while it is written: hidden, and named so that
// nothing else in the directory can be taken for one.
const QString TemporaryInfix = QStringLiteral(".saving-");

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

StoreStatus stored(const FileStatus &status)
{
    StoreStatus result;
    static_cast<FileStatus &>(result) = status;
    return result;
}

// The path a save writes: a symbolic link, or a chain of them, is followed to its last
// target, which need not exist yet.
std::optional<QString> linkTarget(const QString &fileName, int &errnum)
{
    QString path = fileName;
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st;
        if (::lstat(encoded.constData(), &st) != 0) {
            if (errno == ENOENT)
                return path;
            errnum = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(encoded.constData(), link.data(), size_t(link.size()));
        if (n < 0) {
            errnum = errno;
            return std::nullopt;
        }
        link.truncate(n);
        const QString to = QFile::decodeName(link);
        path = QDir::isAbsolutePath(to) ? to : QFileInfo(path).dir().filePath(to);
    }
    errnum = ELOOP;
    return std::nullopt;
}

struct Swap {
    int errnum = 0;         // the save failed; nothing changed
    bool changed = false;   // no swap possible, and the file changed: nothing changed
    bool displaced = false; // the temporary's name now holds what stood in the file's place
};

bool existsAt(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Puts the temporary in the file's place so that nothing standing there is lost: an atomic
// swap, or, where the file system has none, a look just before the rename.
Swap swapInto(const QByteArray &temporary, const QByteArray &target, const SeenVersion &seen)
{
    // Whichever of the two the file's place holds at this moment decides: a file (swap) or
    // nothing (a rename that never replaces). Each fails when the other would be right.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                        RENAME_EXCHANGE) == 0)
            return {0, false, true};
        if (errno == ENOENT && existsAt(temporary)) {
            if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                            RENAME_NOREPLACE) == 0)
                return {};
            if (errno == EEXIST)
                continue;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return {errno};
        break;
    }
    // No swap here: look once more, as late as possible.
    const FileContents now = readStoredFile(QFile::decodeName(target));
    const bool existsNow = now.status.error != FileError::Missing;
    if (existsNow != seen.existed || (existsNow && (!now.status.ok() || now.bytes != seen.bytes)))
        return {0, true, false};
    if (::rename(temporary.constData(), target.constData()) != 0)
        return {errno};
    return {};
}

// Gives the version at from, which stood in target's place, a name of its own next to it;
// empty when none could be given.
QString keepAside(const QString &from, const QString &target)
{
    const QByteArray fromPath = QFile::encodeName(from);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString copy = unusedSiblingName(target, QStringLiteral("conflict"));
        const QByteArray copyPath = QFile::encodeName(copy);
        if (::renameat2(AT_FDCWD, fromPath.constData(), AT_FDCWD, copyPath.constData(),
                        RENAME_NOREPLACE) == 0)
            return copy;
        // A link never replaces anything either, where the file system has no such rename.
        if ((errno == EINVAL || errno == ENOSYS) &&
            ::link(fromPath.constData(), copyPath.constData()) == 0) {
            ::unlink(fromPath.constData());
            return copy;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failure of the close itself can be reported.
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char *data, qsizetype size)
{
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

QString temporaryPattern(const QString &fileName)
{
    return QLatin1Char('.') + fileName + TemporaryInfix;
}

// Whether name is a temporary file of ours, ".name.saving-XXXXXX", of fileName when one is
// given. Matched by hand: a name filter would bring in the regular expression engine, half a
// megabyte of memory for a look at the directory.
bool isTemporary(const QString &name, const QString &fileName = {})
{
    const qsizetype infix = name.lastIndexOf(TemporaryInfix);
    if (!name.startsWith(QLatin1Char('.')) || infix < 2 ||
        name.size() != infix + TemporaryInfix.size() + 6)
        return false;
    if (!fileName.isEmpty() && QStringView(name).sliced(1, infix - 1) != fileName)
        return false;
    // mkostemp's six characters are letters and digits; anything else is not ours.
    const QStringView random = QStringView(name).right(6);
    return std::all_of(random.begin(), random.end(),
                       [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); });
}

// One pass over the directory's entries, looking only at the hidden ones: a folder of years of
// memos is thousands of names, and a list of them all (QDir::entryList) costs megabytes.
void removeTemporaries(const QDir &dir, const QString &fileName = {})
{
    DIR *entries = ::opendir(QFile::encodeName(dir.path()).constData());
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries)) {
        if (entry->d_name[0] != '.' || !isTemporary(QFile::decodeName(entry->d_name), fileName))
            continue;
        // Anything but a directory by such a name is a leftover, a dangling link too; a
        // directory is left alone (unlinkat refuses it).
        ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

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

StoreStatus replaceStoredFile(const QString &fileName, const QByteArray &bytes,
                              const SeenVersion *seen)
{
    int errnum = 0;
    const std::optional<QString> resolved = linkTarget(fileName, errnum);
    if (!resolved)
        return stored(failure(errnum));
    const QString target = *resolved;
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat st;
    const bool exists = ::stat(targetPath.constData(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return stored(failure(FileError::NotRegularFile));
        if (!mayReplace(target))
            return stored(failure(EACCES));
    } else if (errno != ENOENT) {
        return stored(failure(errno));
    }

    const QFileInfo info(target);
    const QDir dir = info.dir();
    removeTemporaries(dir, info.fileName());

    QByteArray temporary = QFile::encodeName(dir.filePath(temporaryPattern(info.fileName()))) +
                           QByteArrayLiteral("XXXXXX");
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return stored(failure(errno));

    auto abandon = [&](int errnum) {
        ::unlink(temporary.constData());
        return stored(failure(errnum));
    };
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
        // Saved by root, a user's memo must stay the user's. Changing the owner clears the
        // set-id bits, so the mode follows. Where the process may not, the file becomes its.
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            [[maybe_unused]] const int ignored = ::fchown(fd.get(), st.st_uid, st.st_gid);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0)
        return abandon(errno);
    if (!writeAll(fd.get(), bytes.constData(), bytes.size()))
        return abandon(errno);
    // The data must be on the disk before the name points at it, or a power cut after the
    // rename can leave an empty memo behind.
    if (::fdatasync(fd.get()) != 0)
        return abandon(errno);
    if (fd.close() != 0)
        return abandon(errno);

    StoreStatus result;
    if (!seen) {
        if (::rename(temporary.constData(), targetPath.constData()) != 0)
            return abandon(errno);
    } else {
        const Swap swap = swapInto(temporary, targetPath, *seen);
        if (swap.errnum != 0)
            return abandon(swap.errnum);
        if (swap.changed) {
            ::unlink(temporary.constData());
            return stored(failure(FileError::Changed));
        }
        if (swap.displaced) {
            // The temporary's name now holds what stood in the file's place.
            const FileContents out = readStoredFile(QFile::decodeName(temporary));
            if (out.status.ok() && out.bytes == seen->bytes && seen->existed) {
                ::unlink(temporary.constData());
            } else {
                result.keptAside = keepAside(QFile::decodeName(temporary), target);
                // No name for it: it goes back in its place, and the save did not happen.
                if (result.keptAside.isEmpty()) {
                    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD,
                                    targetPath.constData(), RENAME_EXCHANGE) == 0)
                        ::unlink(temporary.constData());
                    return stored(failure(FileError::Changed));
                }
            }
        }
    }

    // Makes the rename itself durable. The new file is in place whatever happens here.
    Descriptor directory(
        ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || (::fsync(directory.get()) != 0 && errno != EINVAL)) {
        result.durable = false;
        result.systemText = QString::fromLocal8Bit(std::strerror(errno));
    }
    return result;
}

QString unusedSiblingName(const QString &fileName, const QString &tag, const QString &suffix)
{
    const QFileInfo info(fileName);
    const QString extension = suffix.isEmpty() ? info.suffix() : suffix;
    QString stem = info.fileName();
    if (!info.suffix().isEmpty())
        stem.chop(info.suffix().size() + 1);
    for (int n = 1;; ++n) {
        QString name = stem + QLatin1Char('.') + tag;
        if (n > 1)
            name += QLatin1Char('-') + QString::number(n);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        const QString path = info.dir().filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return info.path() == QStringLiteral(".") ? name : path;
    }
}

void removeStaleTemporaries(const QString &directory)
{
    removeTemporaries(QDir(directory));
}

} // namespace mbp
