#include "stored_file.h"

#include "system_file.h"
#include "temporary_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <climits>
#include <optional>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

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

} // namespace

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
        if (!mayReplace(target)) {
            // A file on a disk that turned read-only is no matter of its permissions: the
            // message names the disk.
            const bool readOnlyDisk =
                ::faccessat(AT_FDCWD, targetPath.constData(), W_OK, AT_EACCESS) != 0 &&
                errno == EROFS;
            return stored(failure(readOnlyDisk ? EROFS : EACCES));
        }
    } else if (errno != ENOENT) {
        return stored(failure(errno));
    }

    const QFileInfo info(target);
    const QDir dir = info.dir();
    removeTemporaries(dir.path(), info.fileName());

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

} // namespace mbp
