#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mbp {

namespace {

bool toAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString socketPathFor(const QString &runtimeDirectory, dev_t device, ino_t inode)
{
    if (runtimeDirectory.isEmpty())
        return QString();
    return QDir(runtimeDirectory)
        .filePath(QStringLiteral("mossbirchpad-%1-%2.sock")
                      .arg(quint64(device), 0, 16)
                      .arg(quint64(inode), 0, 16));
}

int openFolder(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

SingleInstance::SingleInstance(const QString &runtimeDirectory, const QString &workingDirectory,
                               QObject *parent)
    : QObject(parent), m_runtimeDirectory(runtimeDirectory), m_workingDirectory(workingDirectory)
{
    struct stat st;
    if (::stat(QFile::encodeName(workingDirectory).constData(), &st) == 0) {
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    m_path = socketPathFor(runtimeDirectory, m_device, m_inode);
}

SingleInstance::~SingleInstance()
{
    stopListening();
    if (m_folderLock >= 0)
        ::close(m_folderLock);
    delete m_watchNotifier; // before the descriptor it watches is closed
    if (m_inotify >= 0)
        ::close(m_inotify);
}

SingleInstance::Claim SingleInstance::claim()
{
    // The lock goes with the open directory, so it is released however the calendar ends.
    const int folder = openFolder(m_workingDirectory);
    if (folder >= 0 && ::flock(folder, LOCK_EX | LOCK_NB) == 0) {
        m_folderLock = folder;
        // Whatever socket stands at our path was left by a calendar that is gone.
        if (!listen() && !m_path.isEmpty()) {
            ::unlink(QFile::encodeName(m_path).constData());
            listen();
        }
        return Claim::First;
    }
    const bool held = folder >= 0 && errno == EWOULDBLOCK;
    if (folder >= 0)
        ::close(folder);
    if (held)
        return askRunning() ? Claim::Answered : Claim::Unreachable;

    // No lock to be had here (a file system without one): the socket alone guards.
    // Two tries: a socket left by a calendar that was killed is found dead and removed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (listen())
            return Claim::First;
        if (m_path.isEmpty() || errno != EADDRINUSE)
            return Claim::Unknown;
        if (askRunning())
            return Claim::Answered;
        ::unlink(QFile::encodeName(m_path).constData());
    }
    return Claim::Unknown;
}

bool SingleInstance::followReplacedFolder()
{
    if (m_folderLock < 0)
        return false;
    const int folder = openFolder(m_workingDirectory);
    struct stat st;
    if (folder < 0 || ::fstat(folder, &st) != 0 ||
        (st.st_dev == m_device && st.st_ino == m_inode) ||
        ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (folder >= 0)
            ::close(folder);
        watch(); // the path may have come back, or not yet
        return false;
    }
    stopListening();
    ::close(m_folderLock);
    m_folderLock = folder;
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_path = socketPathFor(m_runtimeDirectory, m_device, m_inode);
    if (!listen() && !m_path.isEmpty()) {
        ::unlink(QFile::encodeName(m_path).constData());
        listen();
    }
    watch();
    return true;
}

void SingleInstance::followFolder()
{
    followReplacedFolder(); // catches a folder made again since the claim, and watches
}

// The folder and the one it lies in: a folder moved, removed or made again at the path shows
// as a change of one or the other.
void SingleInstance::watch()
{
    // inotify itself rather than QFileSystemWatcher, as the memo folder's watch does: the
    // watcher's engine is 190 KB of Qt Core's code that a start would page in for two paths.
    if (m_inotify < 0) {
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            return;
        m_watchNotifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
        connect(m_watchNotifier, &QSocketNotifier::activated, this, [this] {
            alignas(inotify_event) char events[4096];
            while (::read(m_inotify, events, sizeof events) > 0) {
            }
            followReplacedFolder();
        });
    }
    // The folder itself only for being moved or removed, not for every memo saved in it. A
    // folder watched already keeps its watch; one made again is another inode, watched anew.
    const QString absolute = QFileInfo(m_workingDirectory).absoluteFilePath();
    ::inotify_add_watch(m_inotify, QFile::encodeName(absolute).constData(),
                        IN_ONLYDIR | IN_MOVE_SELF | IN_DELETE_SELF);
    ::inotify_add_watch(m_inotify, QFile::encodeName(QFileInfo(absolute).absolutePath()).constData(),
                        IN_ONLYDIR | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
}

bool SingleInstance::listen()
{
    sockaddr_un address;
    if (m_path.isEmpty() || !toAddress(m_path, address)) {
        errno = EINVAL;
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    m_listening = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptAll);
    return true;
}

void SingleInstance::stopListening()
{
    if (m_listening < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listening);
    m_listening = -1;
    ::unlink(QFile::encodeName(m_path).constData());
}

bool SingleInstance::askRunning()
{
    sockaddr_un address;
    if (m_path.isEmpty() || !toAddress(m_path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A connection is the whole request; the line only tells a reader what it is for. The
    // first calendar may close its end before it arrives, which must not raise SIGPIPE here.
    const bool answered =
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (answered)
        ::send(fd, "raise\n", 6, MSG_NOSIGNAL);
    ::close(fd);
    return answered;
}

void SingleInstance::acceptAll()
{
    for (;;) {
        const int fd = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Whatever a later start says, it means the same: come to the front.
        ::close(fd);
        Q_EMIT activationRequested();
    }
}

} // namespace mbp
