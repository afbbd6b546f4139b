#include "memo_folder.h"

#include "daily_memo_file.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace mbp {

QByteArrayView FolderEntry::name() const
{
    return QByteArrayView(m_entry.d_name);
}

bool FolderEntry::isRegularFile() const
{
    if (m_entry.d_type == DT_REG)
        return true;
    if (m_entry.d_type != DT_UNKNOWN && m_entry.d_type != DT_LNK)
        return false;
    const std::optional<struct stat> st = status();
    return st && S_ISREG(st->st_mode);
}

std::optional<struct stat> FolderEntry::status() const
{
    struct stat st;
    if (::fstatat(m_directory, m_entry.d_name, &st, 0) != 0)
        return std::nullopt;
    return st;
}

bool FolderEntry::remove() const
{
    return ::unlinkat(m_directory, m_entry.d_name, 0) == 0;
}

bool listFolder(const QString &directory, const std::function<void(const FolderEntry &)> &found)
{
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        found(FolderEntry(::dirfd(dir), *entry));
    }
    ::closedir(dir);
    return true;
}

namespace {

// Takes a number written as blankLed writes it (" 7", "-5") from the front of name.
bool takeBlankLedNumber(QByteArrayView &name, int &number)
{
    if (name.isEmpty() || (name[0] != ' ' && name[0] != '-'))
        return false;
    const bool negative = name[0] == '-';
    qsizetype digits = 1;
    number = 0;
    while (digits < name.size() && digits <= 5 && name[digits] >= '0' && name[digits] <= '9')
        number = number * 10 + (name[digits++] - '0');
    if (digits == 1)
        return false;
    if (negative)
        number = -number;
    name = name.sliced(digits);
    return true;
}

bool takeText(QByteArrayView &name, QByteArrayView text)
{
    if (!name.startsWith(text))
        return false;
    name = name.sliced(text.size());
    return true;
}

// The day of a name that begins with a day memo's title; name is left with what follows it.
std::optional<QDate> takeDayTitle(QByteArrayView &name)
{
    int y = 0, m = 0, d = 0;
    if (!takeBlankLedNumber(name, y) || !takeText(name, "年") || !takeBlankLedNumber(name, m) ||
        !takeText(name, "月") || !takeBlankLedNumber(name, d) || !takeText(name, "日の予定") ||
        !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

} // namespace

QString MemoFolder::dayMemoName(int y, int m, int d)
{
    return DailyMemoFile::title(y, m, d) + QStringLiteral(".dat");
}

std::optional<QDate> MemoFolder::dayOfMemoName(QByteArrayView name)
{
    // Most names in the folder are memos, told apart by their ending alone.
    if (!name.endsWith("日の予定.dat"))
        return std::nullopt;
    QByteArrayView rest = name;
    const std::optional<QDate> day = takeDayTitle(rest);
    // The numbers as this program writes them, and nothing else: built again and compared.
    if (!day || rest != ".dat" ||
        QFile::encodeName(dayMemoName(day->year(), day->month(), day->day())) != name)
        return std::nullopt;
    return day;
}

std::optional<QDate> MemoFolder::dayOfMemoName(const QString &name)
{
    return dayOfMemoName(QByteArrayView(QFile::encodeName(name)));
}

std::optional<QDate> MemoFolder::dayOfVersionName(QByteArrayView name)
{
    if (name.endsWith("日の予定.dat") || !name.contains("日の予定"))
        return std::nullopt;
    return takeDayTitle(name);
}

MemoFolder::MemoFolder(const QString &path, Watch watch, QObject *parent)
    : QObject(parent), m_path(QDir(path).absolutePath()), m_watchWhen(watch)
{
}

MemoFolder::~MemoFolder()
{
    delete m_notifier; // before the descriptor it watches
    if (m_inotify >= 0)
        ::close(m_inotify);
}

bool MemoFolder::list(const std::function<void(const FolderEntry &)> &found) const
{
    return listFolder(m_path, found);
}

// Counts what the kernel reported, and watches the folder now at the path where that is
// another one (or none was watched yet): watched before any look, so that a change during the
// look is reported next time.
void MemoFolder::takeEvents()
{
    if (m_watchWhen == Watch::WhenFollowed && !m_notifier) {
        ++m_changes; // not watched yet: nothing seen can be kept
        return;
    }
    if (m_inotify == NotMadeYet) // a folder only read once (the memo tool's) needs none
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    struct stat here;
    const QByteArray folder = QFile::encodeName(m_path);
    if (m_inotify < 0 || ::stat(folder.constData(), &here) != 0) {
        ++m_changes;
        return;
    }
    if (m_watch < 0 || here.st_dev != m_watchedDevice || here.st_ino != m_watchedInode) {
        if (m_watch >= 0)
            ::inotify_rm_watch(m_inotify, m_watch);
        m_watch = ::inotify_add_watch(m_inotify, folder.constData(),
                                      IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                          IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                          IN_DELETE_SELF | IN_MOVE_SELF);
        m_watchedDevice = here.st_dev;
        m_watchedInode = here.st_ino;
        ++m_changes;
    }
    if (m_watch < 0)
        ++m_changes; // nothing would tell us
    alignas(inotify_event) char events[4096];
    bool any = false;
    while (::read(m_inotify, events, sizeof events) > 0)
        any = true;
    if (any)
        ++m_changes;
}

quint64 MemoFolder::changeCount()
{
    takeEvents();
    return m_changes;
}

void MemoFolder::followChanges()
{
    if (m_notifier)
        return;
    if (m_inotify == NotMadeYet)
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    m_quiet = new QTimer(this);
    m_quiet->setObjectName(QStringLiteral("folderCheck"));
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(std::chrono::milliseconds(100));
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        m_notifier->setEnabled(false); // until the folder is quiet and the events are counted
        m_quiet->start();
    });
    connect(m_quiet, &QTimer::timeout, this, [this] {
        takeEvents();
        Q_EMIT changed();
        m_notifier->setEnabled(true);
    });
    takeEvents(); // the watch, if no look came first
}

} // namespace mbp
