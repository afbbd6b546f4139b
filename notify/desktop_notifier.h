#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace mbp {

// Shows a notification through the desktop's notification server (the freedesktop
// org.freedesktop.Notifications interface on the session bus).
//
// Nothing here waits: every call to the server is asynchronous, and the server is never
// started on demand, so with no server running nothing happens and nothing is left pending.
class Notifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Replaces the notification sent before, if it is still shown. actionLabel names the one
    // action (where the server shows actions), which is also what a click on the
    // notification does.
    virtual void send(const QString &summary, const QString &body, const QString &actionLabel) = 0;

Q_SIGNALS:
    // The user chose the action of the last notification sent.
    void actionInvoked();
};

class DesktopNotifier : public Notifier {
    Q_OBJECT
public:
    // The session bus is first asked for at the first send: where there is none, looking for
    // it may take a while, and that must not hold up the window.
    explicit DesktopNotifier(QObject *parent = nullptr);

    void send(const QString &summary, const QString &body, const QString &actionLabel) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onClosed(uint id, uint reason);

private:
    void notify(const QStringList &capabilities, const QString &summary, const QString &body,
                const QString &actionLabel);

    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    uint m_shown = 0; // the server's id of the notification on screen, or 0
};

} // namespace mbp
