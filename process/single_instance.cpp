#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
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

} // namespace

SingleInstance::SingleInstance(const QString &runtimeDirectory, const QString &workingDirectory,
                               QObject *parent)
    : QObject(parent)
{
    if (runtimeDirectory.isEmpty())
        return;
    const QString canonical = QDir(workingDirectory).canonicalPath();
    const QByteArray key =
        QCryptographicHash::hash(
            QFile::encodeName(canonical.isEmpty() ? workingDirectory : canonical),
            QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    m_path = QDir(runtimeDirectory)
                 .filePath(QStringLiteral("mossbirchpad-") + QString::fromLatin1(key) +
                           QStringLiteral(".sock"));
}

SingleInstance::~SingleInstance()
{
    if (m_listening >= 0) {
        ::close(m_listening);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

SingleInstance::Claim SingleInstance::claim()
{
    sockaddr_un address;
    if (m_path.isEmpty() || !toAddress(m_path, address))
        return Claim::Unknown;

    // Two tries: a socket left by a calendar that was killed is found dead and removed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return Claim::Unknown;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(fd, 4) == 0) {
            m_listening = fd;
            m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptAll);
            return Claim::First;
        }
        const int bindError = errno;
        ::close(fd);
        if (bindError != EADDRINUSE)
            return Claim::Unknown;
        if (askRunning())
            return Claim::Answered;
        ::unlink(QFile::encodeName(m_path).constData());
    }
    return Claim::Unknown;
}

bool SingleInstance::askRunning()
{
    sockaddr_un address;
    toAddress(m_path, address);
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
