#include "desktop_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

FileStatus failed(FileError error, const QString &why)
{
    return {error, why};
}

FileStatus failedErrno(const QString &what)
{
    const int error = errno;
    const FileError kind = error == ENOSPC || error == EDQUOT  ? FileError::DiskFull
                           : error == EACCES || error == EPERM ? FileError::NoPermission
                           : error == EROFS                    ? FileError::ReadOnly
                                                               : FileError::Other;
    return {kind, QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)))};
}

// Makes each missing folder of path with mode 0700, as the freedesktop.org trash layout asks of the trash
// and the XDG base directories ask of the data folder.
bool makeFolders(const QByteArray &path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !makeFolders(path.left(slash)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

// The device of path, or of its nearest folder that exists: where it will be once made.
bool deviceOf(QByteArray path, dev_t &device)
{
    struct stat st;
    while (::stat(path.constData(), &st) != 0) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0)
            path = "/";
        else
            path.truncate(slash);
    }
    device = st.st_dev;
    return true;
}

// The top directory of the file system that holds folder, a real path: the highest folder above
// it on the same device.
QByteArray topDirectoryOf(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const qsizetype slash = folder.lastIndexOf('/');
        const QByteArray parent = slash <= 0 ? QByteArray("/") : folder.left(slash);
        struct stat st;
        if (::stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        folder = parent;
    }
    return folder;
}

// A folder this user alone owns, that is no link: what a trash of the user's must be.
bool isOwnFolder(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash for a file on another file system than the home trash, in its top directory.
QByteArray topDirectoryTrash(const QByteArray &top, QString &why)
{
    const QByteArray base = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(::getuid());
    // The administrator's shared trash counts only as the freedesktop.org trash layout describes it: a
    // sticky directory, no link.
    struct stat st;
    const QByteArray shared = base + "/.Trash";
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if ((::mkdir(mine.constData(), 0700) == 0 || errno == EEXIST) && isOwnFolder(mine))
            return mine;
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        why = failedErrno(QFile::decodeName(own)).systemText;
        return {};
    }
    if (!isOwnFolder(own)) {
        why = QStringLiteral("%1 is not a folder of this user's").arg(QFile::decodeName(own));
        return {};
    }
    return own;
}

// The path's bytes as they are on disk, escaped as in URLs.
QByteArray escaped(const QByteArray &path)
{
    QByteArray out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || std::strchr("/-_.~", c))
            out.append(c);
        else
            out.append('%').append(QByteArray::number(byte, 16).toUpper().rightJustified(2, '0'));
    }
    return out;
}

QByteArray trashInfo(const QByteArray &path, const QDateTime &deletedAt)
{
    return "[Trash Info]\nPath=" + escaped(path) + "\nDeletionDate=" +
           deletedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "\n";
}

// Renames without replacing anything: where the file system cannot promise that, the target
// is looked for just before.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.constData(), to.constData());
}

} // namespace

QString homeTrashFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Trash"));
}

FileStatus moveToDesktopTrash(const QString &fileName, const QString &homeTrash,
                              const QDateTime &deletedAt)
{
    const QByteArray file = QFile::encodeName(QFileInfo(fileName).absoluteFilePath());
    struct stat st;
    if (::lstat(file.constData(), &st) != 0)
        return errno == ENOENT ? failed(FileError::Missing, {}) : failedErrno(fileName);
    if (!S_ISREG(st.st_mode))
        return failed(FileError::NotRegularFile, {});

    const qsizetype slash = file.lastIndexOf('/');
    const QByteArray name = file.mid(slash + 1);
    char *real = ::realpath(slash > 0 ? file.left(slash).constData() : "/", nullptr);
    if (!real)
        return failedErrno(fileName);
    const QByteArray folder(real);
    std::free(real);

    QByteArray trash = QFile::encodeName(QFileInfo(homeTrash).absoluteFilePath());
    QByteArray recordedPath = folder == "/" ? '/' + name : folder + '/' + name;
    dev_t homeDevice;
    deviceOf(trash, homeDevice);
    if (homeDevice != st.st_dev) {
        const QByteArray top = topDirectoryOf(folder, st.st_dev);
        QString why;
        trash = topDirectoryTrash(top, why);
        if (trash.isEmpty())
            return failed(FileError::Other,
                          QStringLiteral("no trash on the file's own file system: %1").arg(why));
        // Paths in a top directory's trash are relative to that directory.
        recordedPath = recordedPath.mid(top == "/" ? 1 : top.size() + 1);
    }
    const QByteArray files = trash + "/files";
    const QByteArray info = trash + "/info";
    if (!makeFolders(files) || !makeFolders(info))
        return failedErrno(QFile::decodeName(trash));

    // The info file is made first, exclusively, so that its name is ours; the file follows it.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray stem = dot > 0 ? name.left(dot) : name;
    const QByteArray extension = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 1; n < 10000; ++n) {
        const QByteArray trashed = n == 1 ? name : stem + '.' + QByteArray::number(n) + extension;
        const QByteArray infoFile = info + '/' + trashed + ".trashinfo";
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return failedErrno(QFile::decodeName(infoFile));
        }
        const QByteArray record = trashInfo(recordedPath, deletedAt);
        const bool written =
            ::write(fd, record.constData(), size_t(record.size())) == record.size();
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.constData());
            errno = writeError;
            return failedErrno(QFile::decodeName(infoFile));
        }
        const QByteArray target = files + '/' + trashed;
        if (renameNoReplace(file, target) == 0)
            return {};
        const int renameError = errno;
        ::unlink(infoFile.constData());
        if (renameError == EEXIST)
            continue;
        if (renameError == ENOENT && ::lstat(file.constData(), &st) != 0)
            return failed(FileError::Missing, {});
        errno = renameError;
        return failedErrno(fileName);
    }
    return failed(FileError::Other, QStringLiteral("the trash holds too many files of this name"));
}

} // namespace mbp
