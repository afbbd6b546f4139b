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

// Months a MemoOverview keeps the first lines of: a year's worth of going back and forth,
// a few kilobytes each at most.
constexpr qsizetype KeptMonths = 12;

int monthIndex(int y, int m)
{
    return y * 12 + m - 1;
}

QByteArray folderPath(const QString &folder)
{
    return folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
}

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

// The day whose memo a file called name may be a version of: its name begins with the memo's
// title and goes on otherwise than the memo's own ".dat". What follows the title is for
// versionKindOf to judge; the numbers are judged by building the memo's name again.
std::optional<QDate> dayOfVersionCandidate(QByteArrayView name)
{
    // Most names in the folder are memos, told apart by their ending alone.
    if (name.endsWith("日の予定.dat") || !name.contains("日の予定"))
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    if (!takeBlankLedNumber(name, y) || !takeText(name, "年") || !takeBlankLedNumber(name, m) ||
        !takeText(name, "月") || !takeBlankLedNumber(name, d) || !takeText(name, "日の予定") ||
        !QDate::isValid(y, m, d))
        return std::nullopt;
    return QDate(y, m, d);
}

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

// The versions of every day memo in the folder, by month and day: one listing, of which
// nothing but the versions is kept, so that a folder of years of memos costs no memory.
// Journals are counted only in the journal folder (journals), and only there.
std::optional<MemoOverview::VersionIndex> listVersions(const QByteArray &folder,
                                                       bool journals = false)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return std::nullopt;
    MemoOverview::VersionIndex versions;
    while (const dirent *entry = ::readdir(dir)) {
        const std::optional<QDate> day = dayOfVersionCandidate(entry->d_name);
        if (!day)
            continue;
        const QString memo = DailyMemoFile::fileNameFor(day->year(), day->month(), day->day());
        const std::optional<VersionKind> kind = versionKindOf(memo, QFile::decodeName(entry->d_name));
        if (kind && journals == (*kind == VersionKind::Journal) &&
            isRegularFile(::dirfd(dir), *entry))
            ++versions[monthIndex(day->year(), day->month())][day->day()];
    }
    ::closedir(dir);
    return versions;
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

// The first line of a memo file, from its first HeadBytes bytes; empty when it is missing,
// holds no text or cannot be read. Anything but a regular file is left unopened, and a FIFO
// put there since the look is opened without waiting, so that it gives nothing instead of
// stopping the calendar until someone writes to it.
QString readFirstLine(const QString &fileName)
{
    const FileContents read = readStoredFileHead(fileName, HeadBytes);
    if (!read.status.ok())
        return QString();
    const QByteArray &head = read.bytes;
    QString memo;
    if (!RecordFile::readRecordFrom(head, {&memo}).ok)
        return QString();
    return firstLine(memo, head.size() == HeadBytes);
}

// Adds to counts the journals of the month's days that lie in journalFolder.
QMap<int, int> withJournals(QMap<int, int> counts, const QString &journalFolder, int y, int m)
{
    if (journalFolder.isEmpty())
        return counts;
    if (const std::optional<MemoOverview::VersionIndex> journals =
            listVersions(QFile::encodeName(journalFolder), true)) {
        const QMap<int, int> month = journals->value(monthIndex(y, m));
        for (auto it = month.cbegin(); it != month.cend(); ++it)
            counts[it.key()] += it.value();
    }
    return counts;
}

} // namespace

QMap<int, int> memoVersionCounts(int y, int m, const QString &folder)
{
    const std::optional<MemoOverview::VersionIndex> versions = listVersions(folderPath(folder));
    return versions ? versions->value(monthIndex(y, m)) : QMap<int, int>();
}

QMap<int, QString> memoFirstLines(int y, int m, const QString &folder)
{
    // The names of one month differ only in the day's number: they are made from the first
    // two, in bytes, and only a name that is there becomes a string.
    const QByteArray first = QFile::encodeName(DailyMemoFile::fileNameFor(y, m, 1));
    const QByteArray second = QFile::encodeName(DailyMemoFile::fileNameFor(y, m, 2));
    qsizetype number = 0;
    while (number < first.size() && first[number] == second[number])
        ++number;
    const QByteArray after = first.sliced(number + 1);
    QByteArray path = folder.isEmpty() ? QByteArray() : QFile::encodeName(folder) + '/';
    path += first.first(number);
    const qsizetype before = path.size();

    QMap<int, QString> lines;
    const int days = QDate(y, m, 1).daysInMonth();
    for (int d = 1; d <= days; ++d) {
        path.truncate(before);
        path += QByteArray::number(d) + after;
        struct stat st;
        if (::stat(path.constData(), &st) != 0)
            continue; // most days of most months: no memo
        const QString line = readFirstLine(QFile::decodeName(path));
        if (!line.isEmpty())
            lines.insert(d, line);
    }
    return lines;
}

QList<OtherYearMemo> sameDayInOtherYears(int y, int m, int d, const QString &folder)
{
    QList<OtherYearMemo> found;
    const QByteArray where = folderPath(folder);
    DIR *dir = ::opendir(where.constData());
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView file(entry->d_name);
        // " 2005年 7月 12日の予定.dat": the year is the number the name begins with.
        if (!file.startsWith(' '))
            continue;
        qsizetype digits = 1;
        while (digits < file.size() && digits <= 5 && file[digits] >= '0' && file[digits] <= '9')
            ++digits;
        bool isNumber = false;
        const int year = file.sliced(1, digits - 1).toByteArray().toInt(&isNumber);
        if (!isNumber || year == y || !QDate(year, m, d).isValid() ||
            QFile::decodeName(file.toByteArray()) != DailyMemoFile::fileNameFor(year, m, d))
            continue;
        const QString line =
            readFirstLine(QFile::decodeName(where + '/' + file.toByteArray()));
        if (!line.isEmpty())
            found.append({year, line});
    }
    ::closedir(dir);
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
    m_months.clear();
    m_versions.reset();
}

// True when what was found before still holds: the working directory is the one watched and
// the kernel has reported nothing in it since. Events are queued by the very call that changes
// a file, so nothing done before this call can be missed.
bool MemoOverview::unchangedSinceLastCall()
{
    struct stat here;
    const QByteArray folder = folderPath(m_folder);
    if (m_inotify < 0 || ::stat(folder.constData(), &here) != 0)
        return false;
    bool unchanged = true;
    if (m_watch < 0 || here.st_dev != m_watchedDevice || here.st_ino != m_watchedInode) {
        if (m_watch >= 0)
            ::inotify_rm_watch(m_inotify, m_watch);
        // Watched before the look, so that a change during it is reported next time.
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

// False when nothing can be kept: without inotify every call looks again.
bool MemoOverview::refresh()
{
    if (!unchangedSinceLastCall())
        forget();
    return m_watch >= 0;
}

QMap<int, int> MemoOverview::versionCounts(int y, int m)
{
    // The journal folder changes only through this program, so it is listed on every call.
    if (!refresh())
        return withJournals(memoVersionCounts(y, m, m_folder), m_journalFolder, y, m);
    if (!m_versions)
        m_versions = listVersions(folderPath(m_folder));
    return withJournals(m_versions ? m_versions->value(monthIndex(y, m)) : QMap<int, int>(),
                        m_journalFolder, y, m);
}

QMap<int, QString> MemoOverview::firstLines(int y, int m)
{
    if (!refresh())
        return memoFirstLines(y, m, m_folder);
    const int month = monthIndex(y, m);
    if (const auto kept = m_months.constFind(month); kept != m_months.cend())
        return *kept;
    const QMap<int, QString> lines = memoFirstLines(y, m, m_folder);
    if (m_months.size() >= KeptMonths)
        m_months.clear();
    m_months.insert(month, lines);
    return lines;
}

} // namespace mbp
