#include "output_target.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

// As the kernel gives up on a path (ELOOP).
constexpr int MaxLinksFollowed = 40;

std::optional<QString> linkTarget(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    QByteArray target(4096, '\0');
    const ssize_t size = ::readlink(name.constData(), target.data(), size_t(target.size()));
    if (size < 0)
        return std::nullopt;
    target.truncate(size);
    return QFile::decodeName(target);
}

} // namespace

OutputTarget resolveOutputTarget(const QString &fileName, const QString &folder)
{
    OutputTarget result;
    QString path = QDir::cleanPath(QDir::current().absoluteFilePath(fileName));
    for (int i = 0; i < MaxLinksFollowed; ++i) {
        const std::optional<QString> target = linkTarget(path);
        if (!target)
            break;
        path = QDir::cleanPath(QFileInfo(path).dir().absoluteFilePath(*target));
    }
    result.path = path;

    struct stat folderStat;
    if (::stat(QFile::encodeName(folder).constData(), &folderStat) != 0)
        return result;
    // Every directory the file would lie in, up to the root; those not there yet are skipped,
    // and the ones that are there are seen through whatever links name them.
    for (QString dir = QFileInfo(path).absolutePath();; dir = QFileInfo(dir).absolutePath()) {
        struct stat st;
        if (::stat(QFile::encodeName(dir).constData(), &st) == 0 &&
            st.st_dev == folderStat.st_dev && st.st_ino == folderStat.st_ino) {
            result.inFolder = true;
            break;
        }
        if (QDir(dir).isRoot())
            break;
    }
    return result;
}

} // namespace mbp
