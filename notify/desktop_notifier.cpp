#include "desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace mbp {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
// The key a server invokes when the notification itself is clicked.
const QString DefaultAction = QStringLiteral("default");

QDBusMessage call(const QString &method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    // A notification is not worth starting a server for, and starting one could take seconds.
    message.setAutoStartService(false);
    return message;
}

// A server that reads markup in the body would take "<" and "&" in a memo for tags.
QString asBody(const QString &text, const QStringList &capabilities)
{
    return capabilities.contains(QStringLiteral("body-markup")) ? text.toHtmlEscaped() : text;
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : Notifier(parent) {}

void DesktopNotifier::send(const QString &summary, const QString &body, const QString &actionLabel)
{
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    if (!m_bus->isConnected())
        return;
    if (!m_listening) {
        // Before the first notification goes out, so that no answer to it can be missed.
        m_bus->connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                      SLOT(onActionInvoked(uint, QString)));
        m_bus->connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                      SLOT(onClosed(uint, uint)));
        m_listening = true;
    }
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus->asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, summary, body, actionLabel] {
                watcher->deleteLater();
                const QDBusPendingReply<QStringList> reply = *watcher;
                if (reply.isError())
                    return; // no server: nothing to show it on
                notify(reply.value(), summary, body, actionLabel);
            });
}

void DesktopNotifier::notify(const QStringList &capabilities, const QString &summary,
                             const QString &body, const QString &actionLabel)
{
    QStringList actions;
    if (capabilities.contains(QStringLiteral("actions")))
        actions = {DefaultAction, actionLabel};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"),
                 QStringLiteral("io.github.mossbirchpad.mossbirchpad"));
    QDBusMessage message = call(QStringLiteral("Notify"));
    message << QStringLiteral("mossbirchpad") << m_shown
            << QStringLiteral("io.github.mossbirchpad.mossbirchpad") << summary
            << asBody(body, capabilities) << actions << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isError())
            m_shown = reply.value();
    });
}

void DesktopNotifier::onActionInvoked(uint id, const QString &actionKey)
{
    if (id != 0 && id == m_shown && actionKey == DefaultAction)
        Q_EMIT actionInvoked();
}

void DesktopNotifier::onClosed(uint id, uint)
{
    if (id == m_shown)
        m_shown = 0;
}

} // namespace mbp
