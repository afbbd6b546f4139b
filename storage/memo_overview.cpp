#include "memo_overview.h"

#include "daily_memo_file.h"
#include "memo_versions.h"
#include "record_file.h"
#include "stored_file.h"

#include <QByteArrayView>
#include <QDate>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mbp {

namespace {

// Far more than a tooltip shows of a line: code page 932 takes at most two bytes a character.
constexpr qsizetype HeadBytes = 256;

// The memo file names of one month differ only in the day's number, so they are told apart on
// the raw bytes of each directory entry, without building a string for every entry.
class MonthFileNames {
public:
    MonthFileNames(int y, int m) : m_days(QDate(y, m, 1).daysInMonth())
    {
        const QByteArray first = QFile::encodeName(DailyMemoFile::fileNameFor(y, m, 1));
        const QByteArray second = QFile::encodeName(DailyMemoFile::fileNameFor(y, m, 2));
        qsizetype prefix = 0;
        while (prefix < first.size() && first[prefix] == second[prefix])
            ++prefix;
        m_before = first.left(prefix);
        m_after = first.mid(prefix + 1);
    }

    // The day whose versions name may belong to, from the number after the month, or 0: what
    // follows it is for versionKindOf to judge.
    int dayOfVersion(QByteArrayView name) const
    {
        if (!name.startsWith(m_before))
            return 0;
        const QByteArrayView rest = name.sliced(m_before.size());
        int day = 0;
        qsizetype digits = 0;
        while (digits < rest.size() && digits < 2 && rest[digits] >= '0' && rest[digits] <= '9')
            day = day * 10 + (rest[digits++] - '0');
        return digits > 0 && rest[0] != '0' && day <= m_days ? day : 0;
    }

    // The day whose memo file is called name, or 0.
    int dayOf(QByteArrayView name) const
    {
        if (name.size() <= m_before.size() + m_after.size() || !name.startsWith(m_before) ||
            !name.endsWith(m_after))
            return 0;
        const QByteArrayView number =
            name.sliced(m_before.size(), name.size() - m_before.size() - m_after.size());
        if (number.isEmpty() || number.size() > 2 || number[0] == '0')
            return 0;
        int day = 0;
        for (char c : number) {
            if (c < '0' || c > '9')
                return 0;
            day = day * 10 + (c - '0');
        }
        return day <= m_days ? day : 0;
    }

private:
    int m_days;
    QByteArray m_before; // what comes before the day's number
    QByteArray m_after;  // what comes after it
};

// Whether the entry is a regular file, or a link to one (what QFileInfo::isFile() says).
bool isRegularFile(int dir, const dirent &entry)
{
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK)
        return false;
    struct stat st;
    return ::fstatat(dir, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// The regular files of the working directory: one listing.
std::optional<QList<QByteArray>> listFiles(const QByteArray &folder)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    QList<QByteArray> files;
    while (const dirent *entry = ::readdir(dir)) {
        if (isRegularFile(::dirfd(dir), *entry))
            files.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    return files;
}

// The first line of memo that holds more than blanks. When the memo was cut short, its last
// line may end in a character whose second byte was not read; that line loses it.
QString firstLine(const QString &memo, bool cutShort)
{
    qsizetype start = 0;
    while (start < memo.size()) {
        qsizetype end = start;
        while (end < memo.size() && memo[end] != u'\r' && memo[end] != u'\n')
            ++end;
        QString line = memo.mid(start, end - start);
        if (end == memo.size() && cutShort && line.endsWith(QChar(QChar::ReplacementCharacter)))
            line.chop(1);
        line = line.trimmed();
        if (!line.isEmpty())
            return line;
        start = end + 1;
    }
    return QString();
}

// The first line of a memo file, from its first HeadBytes bytes; empty when it holds no text
// or cannot be read. Opened without waiting, so that a FIFO put there since the listing gives
// nothing instead of stopping the calendar until someone writes to it.
QString readFirstLine(const QByteArray &folder, const QByteArray &name)
{
    const FileContents read = readStoredFileHead(QFile::decodeName(folder + '/' + name), HeadBytes);
    if (!read.status.ok())
        return QString();
    const QByteArray &head = read.bytes;
    QString memo;
    if (!RecordFile::readRecordFrom(head, {&memo}).ok)
        return QString();
    return firstLine(memo, head.size() == HeadBytes);
}

QMap<int, QString> linesOfMonth(const QByteArray &folder, const QList<QByteArray> &files, int y,
                                int m)
{
    QMap<int, QString> lines;
    const MonthFileNames names(y, m);
    for (const QByteArray &file : files) {
        const int day = names.dayOf(file);
        if (day == 0)
            continue;
        const QString line = readFirstLine(folder, file);
        if (!line.isEmpty())
            lines.insert(day, line);
    }
    return lines;
}

QMap<int, int> versionsOfMonth(const QList<QByteArray> &files, int y, int m)
{
    QMap<int, int> counts;
    const MonthFileNames names(y, m);
    for (const QByteArray &file : files) {
        const int day = names.dayOfVersion(file);
        if (day == 0 || names.dayOf(file) != 0)
            continue;
        if (versionKindOf(DailyMemoFile::fileNameFor(y, m, day), QFile::decodeName(file)))
            ++counts[day];
    }
    return counts;
}

} // namespace

QMap<int, int> memoVersionCounts(int y, int m, const QString &folder)
{
    const QByteArray where = folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
    const std::optional<QList<QByteArray>> files = listFiles(where);
    return files ? versionsOfMonth(*files, y, m) : QMap<int, int>();
}

QMap<int, QString> memoFirstLines(int y, int m, const QString &folder)
{
    const QByteArray where = folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
    const std::optional<QList<QByteArray>> files = listFiles(where);
    return files ? linesOfMonth(where, *files, y, m) : QMap<int, QString>();
}

QList<OtherYearMemo> sameDayInOtherYears(int y, int m, int d, const QString &folder)
{
    const QByteArray where = folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
    const std::optional<QList<QByteArray>> files = listFiles(where);
    QList<OtherYearMemo> found;
    if (!files)
        return found;
    for (const QByteArray &file : *files) {
        // " 2005年 7月 12日の予定.dat": the year is the number the name begins with.
        if (!file.startsWith(' '))
            continue;
        qsizetype digits = 1;
        while (digits < file.size() && digits <= 5 && file[digits] >= '0' && file[digits] <= '9')
            ++digits;
        bool isNumber = false;
        const int year = file.mid(1, digits - 1).toInt(&isNumber);
        if (!isNumber || year == y || !QDate(year, m, d).isValid() ||
            QFile::decodeName(file) != DailyMemoFile::fileNameFor(year, m, d))
            continue;
        const QString line = readFirstLine(where, file);
        if (!line.isEmpty())
            found.append({year, line});
    }
    std::sort(found.begin(), found.end(),
              [](const OtherYearMemo &a, const OtherYearMemo &b) { return a.year > b.year; });
    return found;
}

MemoOverview::MemoOverview() : m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

MemoOverview::~MemoOverview()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void MemoOverview::forget()
{
    m_files.reset();
    m_months.clear();
    m_versionMonths.clear();
}

// True when what was found before still holds: the working directory is the one watched and
// the kernel has reported nothing in it since. Events are queued by the very call that changes
// a file, so nothing done before this call can be missed.
bool MemoOverview::unchangedSinceLastCall()
{
    struct stat here;
    const QByteArray folder = m_folder.isEmpty() ? QByteArray(".") : QFile::encodeName(m_folder);
    if (m_inotify < 0 || ::stat(folder.constData(), &here) != 0)
        return false;
    bool unchanged = true;
    if (m_watch < 0 || here.st_dev != m_watchedDevice || here.st_ino != m_watchedInode) {
        if (m_watch >= 0)
            ::inotify_rm_watch(m_inotify, m_watch);
        // Watched before the listing, so that a change during it is reported next time.
        m_watch =
            ::inotify_add_watch(m_inotify, folder.constData(),
                                IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
        m_watchedDevice = here.st_dev;
        m_watchedInode = here.st_ino;
        unchanged = false;
    }
    alignas(inotify_event) char events[4096];
    while (::read(m_inotify, events, sizeof events) > 0)
        unchanged = false;
    return unchanged;
}

// False when nothing can be kept: without inotify every call lists again.
bool MemoOverview::refreshListing()
{
    if (!unchangedSinceLastCall())
        forget();
    return m_watch >= 0;
}

QMap<int, int> MemoOverview::versionCounts(int y, int m)
{
    if (!refreshListing())
        return memoVersionCounts(y, m, m_folder);
    const int month = y * 12 + m - 1;
    if (const auto kept = m_versionMonths.constFind(month); kept != m_versionMonths.cend())
        return *kept;
    const QByteArray folder = m_folder.isEmpty() ? QByteArray(".") : QFile::encodeName(m_folder);
    if (!m_files)
        m_files = listFiles(folder);
    const QMap<int, int> counts = m_files ? versionsOfMonth(*m_files, y, m) : QMap<int, int>();
    m_versionMonths.insert(month, counts);
    return counts;
}

QMap<int, QString> MemoOverview::firstLines(int y, int m)
{
    if (!refreshListing())
        return memoFirstLines(y, m, m_folder);
    const int month = y * 12 + m - 1;
    if (const auto kept = m_months.constFind(month); kept != m_months.cend())
        return *kept;
    const QByteArray folder = m_folder.isEmpty() ? QByteArray(".") : QFile::encodeName(m_folder);
    if (!m_files)
        m_files = listFiles(folder);
    const QMap<int, QString> lines =
        m_files ? linesOfMonth(folder, *m_files, y, m) : QMap<int, QString>();
    m_months.insert(month, lines);
    return lines;
}

} // namespace mbp
