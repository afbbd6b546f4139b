#include "memo_journal.h"

#include "system_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio> // renameat2
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;

// Gives the file at from the name to, never replacing a file that stands there already;
// 0, or why not (EEXIST when the name is taken). A hard link is tried first; a file system
// without them (a FAT stick or some network shares as the state folder, or a tmpfs out of
// inodes) still renames, without replacing where it can say so, and otherwise after a look:
// only this calendar writes its journals.
int moveWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST || errno == ENOENT)
        return errno;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// A folder only this user may enter, made if need be; one made before by a looser umask is
// tightened.
int makePrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), PrivateFolder) != 0 && errno != EEXIST)
        return errno;
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if ((st.st_mode & 07777) != PrivateFolder && ::chmod(path.constData(), PrivateFolder) != 0)
        return errno;
    return 0;
}

// Replaces path with bytes through a synced temporary file of mode 0600.
FileStatus replacePrivately(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QByteArray target = QFile::encodeName(folder + u'/' + name);
    QByteArray temporary =
        QFile::encodeName(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failure(errno);
    auto abandon = [&](int errnum) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failure(errnum);
    };
    if (::fchmod(fd, PrivateFile) != 0)
        return abandon(errno);
    if (!writeAll(fd, bytes.constData(), bytes.size()))
        return abandon(errno);
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int errnum = errno;
        ::unlink(temporary.constData());
        return failure(errnum);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int errnum = errno;
        ::unlink(temporary.constData());
        return failure(errnum);
    }
    const int dir =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

QString stemOf(const QString &memoFileName)
{
    const QString name = QFileInfo(memoFileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.first(dot) : name;
}

} // namespace

MemoJournal::MemoJournal(const QString &stateFolder, const QString &calendarFolder)
    : m_calendarFolder(QDir::cleanPath(QDir(calendarFolder).absolutePath()))
{
    if (stateFolder.isEmpty())
        return;
    const QByteArray hash =
        QCryptographicHash::hash(m_calendarFolder.toUtf8(), QCryptographicHash::Sha256).toHex();
    m_folder = QDir::cleanPath(stateFolder) + QStringLiteral("/journals/") +
               QString::fromLatin1(hash.left(32));
}

QString MemoJournal::pathFor(const QString &memoFileName) const
{
    return m_folder + u'/' + stemOf(memoFileName) + QStringLiteral(".journal.txt");
}

FileStatus MemoJournal::prepareFolder() const
{
    const QString journals = QFileInfo(m_folder).path();
    const QString state = QFileInfo(journals).path();
    if (!QDir().mkpath(QFileInfo(state).path()))
        return failure(errno ? errno : EACCES);
    for (const QString &folder : {state, journals, m_folder})
        if (const int errnum = makePrivateFolder(QFile::encodeName(folder)))
            return failure(errnum);
    // The folder says whose journals it holds; a folder that says another path (two paths
    // with one hash) is never written into.
    const QString record = m_folder + QStringLiteral("/folder");
    const QByteArray expected = m_calendarFolder.toUtf8() + '\n';
    const FileContents recorded = readStoredFile(record);
    if (recorded.status.ok()) {
        if (recorded.bytes != expected)
            return {FileError::Other,
                    QStringLiteral("the journal folder belongs to another calendar folder")};
        return {};
    }
    return replacePrivately(m_folder, QStringLiteral("folder"), expected);
}

FileStatus MemoJournal::write(const QString &memoFileName, const QString &text) const
{
    if (!isSet())
        return {FileError::Missing, QStringLiteral("no journal")};
    if (const FileStatus ready = prepareFolder(); !ready.ok())
        return ready;
    return replacePrivately(m_folder, QFileInfo(pathFor(memoFileName)).fileName(), text.toUtf8());
}

std::optional<QString> MemoJournal::read(const QString &memoFileName) const
{
    if (!isSet())
        return std::nullopt;
    // The program's own file, so no cap on its size: a memo of 4 MiB in code page 932 takes
    // up to half as much again in UTF-8.
    const int fd = ::open(QFile::encodeName(pathFor(memoFileName)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return QString(utf8(file.readAll()));
}

void MemoJournal::remove(const QString &memoFileName) const
{
    if (isSet())
        ::unlink(QFile::encodeName(pathFor(memoFileName)).constData());
}

} // namespace mbp

namespace mbp {

QString MemoJournal::setAside(const QString &memoFileName) const
{
    if (!isSet())
        return QString();
    const QByteArray live = QFile::encodeName(pathFor(memoFileName));
    for (int n = 2; n < 10000; ++n) {
        const QString aside = m_folder + u'/' + stemOf(memoFileName) + QStringLiteral(".journal-") +
                              QString::number(n) + QStringLiteral(".txt");
        if (const int error = moveWithoutReplacing(live, QFile::encodeName(aside)); error == 0)
            return aside;
        else if (error != EEXIST)
            return QString();
    }
    return QString();
}

} // namespace mbp
