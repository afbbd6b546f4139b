#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

class QSocketNotifier;
class QTimer;

struct dirent;

namespace mbp {

// One entry of a folder's listing, while the listing runs.
class FolderEntry {
public:
    FolderEntry(int directory, const dirent &entry) : m_directory(directory), m_entry(entry) {}

    QByteArrayView name() const;
    // Whether it is a regular file, or a link to one. Asks the file system only where the
    // listing did not tell.
    bool isRegularFile() const;
    // What stat() says of it, following a link; nothing when that failed.
    std::optional<struct stat> status() const;
    // Removes it, unless it is a directory.
    bool remove() const;

private:
    int m_directory;
    const dirent &m_entry;
};

// Calls found for each entry of directory (but "." and ".."); false when it could not be
// opened. Nothing is kept of the entries but what found keeps.
bool listFolder(const QString &directory, const std::function<void(const FolderEntry &)> &found);

// The calendar's folder: where it lies, what its files are called, and what happens in it.
//
// Its path is made absolute when it is made, so that a folder removed and made again at that
// path is used again, and nothing depends on the working directory afterwards.
//
// It watches the folder (inotify) from the first look on: changeCount() goes up with every
// file created, written, renamed or removed there, and when another folder took its path.
// Events are queued by the very call that changes a file, so a look after that call sees it.
// The kernel reports what is done on this machine only: on a network file system, what other
// machines change shows once something changes here. Without inotify, every look counts as a
// change.
class MemoFolder : public QObject {
    Q_OBJECT
public:
    // When the watch begins: at the first look, or only with followChanges(), for a start
    // that has no time for it (adding a watch makes the kernel walk every name it has cached
    // in the folder: years of memos); until then every look counts as a change.
    enum class Watch { FromFirstLook, WhenFollowed };

    explicit MemoFolder(const QString &path, Watch watch = Watch::FromFirstLook,
                        QObject *parent = nullptr);
    ~MemoFolder() override;

    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }

    // The names of its files.
    static QString dayMemoName(int y, int m, int d); // " 2005年 7月 12日の予定.dat"
    static QString todoName() { return QStringLiteral("todo.dat"); }
    static QString positionName() { return QStringLiteral("mossbirchpad.ini"); }

    // The day whose memo a file of that name is: only the name this program gives a day,
    // not "2026年01月05日の予定.dat", which it would never open.
    static std::optional<QDate> dayOfMemoName(QByteArrayView name);
    static std::optional<QDate> dayOfMemoName(const QString &name);
    // The day whose memo a file of that name may be a version of: it begins with the memo's
    // title and goes on otherwise than the memo's own ".dat" (which of the versions' forms
    // it has is for memo_versions.h to judge).
    static std::optional<QDate> dayOfVersionName(QByteArrayView name);

    // Calls found for each entry of the folder; false when it could not be listed.
    bool list(const std::function<void(const FolderEntry &)> &found) const;

    // A number that changes whenever something changed in the folder since the last call.
    // A cache keeps what it found with the number it was found at.
    quint64 changeCount();

    // From now on, emits changed() once the folder has been quiet for a moment after a
    // change: a sync engine writes, removes and renames a few files for each one it brings.
    void followChanges();

Q_SIGNALS:
    void changed();

private:
    void takeEvents();

    QString m_path;
    Watch m_watchWhen;
    static constexpr int NotMadeYet = -2;
    int m_inotify = NotMadeYet;
    int m_watch = -1;
    dev_t m_watchedDevice = 0;
    ino_t m_watchedInode = 0;
    quint64 m_changes = 0;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_quiet = nullptr;
};

} // namespace mbp
