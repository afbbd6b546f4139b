#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

namespace mbp {

// One calendar per folder: two would edit the same memo files behind each other's backs. The
// first start holds a lock on the folder itself, which every start there sees whatever its
// environment, and listens on a socket in the user's runtime directory named after the
// folder's identity (device and inode), so a start through a link or a bind mount finds it as
// surely as one through the same path, and the folder holds only the stored files. A later
// start there asks it, through that socket, to come to the front, and ends.
//
// When the folder is replaced while the calendar runs (moved or removed, and made again at
// the same path, as a sync tool or a restore does), the calendar goes on with the folder now
// at its path, and so it takes that folder's lock and socket in place of the old ones.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(const QString &runtimeDirectory, const QString &workingDirectory,
                   QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        First,    // no other calendar runs here: go on
        Answered, // another calendar runs here and was asked to come to the front
        // Another calendar runs here but could not be asked (it has another runtime
        // directory or none, or its socket is gone): this one must not run either.
        Unreachable,
        Unknown, // could not tell (the folder cannot be locked, no runtime directory): go on
    };
    Claim claim();

    // The socket of the folder now at the working directory's path.
    QString socketPath() const { return m_path; }

    // After a First claim: when another folder now stands at the working directory's path,
    // takes its lock and socket, leaving the old folder's. True when it did.
    bool followReplacedFolder();
    // After a First claim: from now on, follows a folder made again at the path by itself.
    // Not part of the claim, for a start that has more urgent things to do: a watch on the
    // folder's parent costs the kernel a walk over every name it has cached there.
    void followFolder();

Q_SIGNALS:
    // A later start in the same directory asked this one to come to the front.
    void activationRequested();

private:
    bool askRunning();
    void acceptAll();
    bool listen();
    void stopListening();
    void watch();

    QString m_runtimeDirectory;
    QString m_workingDirectory;
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_folderLock = -1;
    int m_listening = -1;
    QSocketNotifier *m_notifier = nullptr;
    int m_inotify = -1; // the watch on the folder and the one it lies in
    QSocketNotifier *m_watchNotifier = nullptr;
};

} // namespace mbp
