#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace mbp {

// One calendar per working directory: two would edit the same memo files behind each other's
// backs. The first start holds a lock on the working directory itself, which every start
// there sees whatever its environment, and listens on a socket in the user's runtime
// directory, named after the working directory (so the working directory holds only the
// stored files); a later start there asks it, through that socket, to come to the front, and
// ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(const QString &runtimeDirectory, const QString &workingDirectory,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First, // no other calendar runs here: go on
        // Another calendar runs here; it was asked to come to the front where its socket could
        // be reached (a start with another runtime directory cannot reach it).
        Answered,
        Unknown, // could not tell (the folder cannot be locked, no runtime directory): go on
    };
    Claim claim();

    QString socketPath() const { return m_path; }

Q_SIGNALS:
    // A later start in the same directory asked this one to come to the front.
    void activationRequested();

private:
    bool askRunning();
    void acceptAll();

    bool listen();

    QString m_workingDirectory;
    QString m_path;
    int m_folderLock = -1;
    int m_listening = -1;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace mbp
