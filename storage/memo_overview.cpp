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

// The versions of every day memo in the folder, by month and day: one listing, of which
// nothing but the versions is kept, so that a folder of years of memos costs no memory.
// Journals are counted only in the journal folder (journals), and only there.
std::optional<MemoOverview::VersionIndex> listVersions(const QString &folder,
                                                       bool journals = false)
{
    MemoOverview::VersionIndex versions;
    const bool listed = listFolder(folder, [&](const FolderEntry &entry) {
        const std::optional<QDate> day = MemoFolder::dayOfVersionName(entry.name());
        if (!day)
            return;
        const QString memo = MemoFolder::dayMemoName(day->year(), day->month(), day->day());
        const std::optional<VersionKind> kind =
            versionKindOf(memo, QFile::decodeName(entry.name().toByteArray()));
        if (kind && journals == (*kind == VersionKind::Journal) && entry.isRegularFile())
            ++versions[monthIndex(day->year(), day->month())][day->day()];
    });
    if (!listed)
        return std::nullopt;
    return versions;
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
    if (!RecordFile::readRecordFrom(head, {&memo}).ok())
        return QString();
    return firstLineOf(memo, head.size() == HeadBytes);
}

// Adds to counts the journals of the month's days that lie in journalFolder.
QMap<int, int> withJournals(QMap<int, int> counts, const QString &journalFolder, int y, int m)
{
    if (journalFolder.isEmpty())
        return counts;
    if (const std::optional<MemoOverview::VersionIndex> journals =
            listVersions(journalFolder, true)) {
        const QMap<int, int> month = journals->value(monthIndex(y, m));
        for (auto it = month.cbegin(); it != month.cend(); ++it)
            counts[it.key()] += it.value();
    }
    return counts;
}

} // namespace

QString firstLineOf(const QString &memo, bool cutShort)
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

QMap<int, int> memoVersionCounts(int y, int m, const MemoFolder &folder)
{
    const std::optional<MemoOverview::VersionIndex> versions = listVersions(folder.path());
    return versions ? versions->value(monthIndex(y, m)) : QMap<int, int>();
}

QMap<int, QString> memoFirstLines(int y, int m, const MemoFolder &folder)
{
    // The names of one month differ only in the day's number: they are made from the first
    // two, in bytes, and only a name that is there becomes a string.
    const QByteArray first = QFile::encodeName(MemoFolder::dayMemoName(y, m, 1));
    const QByteArray second = QFile::encodeName(MemoFolder::dayMemoName(y, m, 2));
    qsizetype number = 0;
    while (number < first.size() && first[number] == second[number])
        ++number;
    const QByteArray after = first.sliced(number + 1);
    QByteArray path = QFile::encodeName(folder.path()) + '/';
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

QList<OtherYearMemo> sameDayInOtherYears(int y, int m, int d, const MemoFolder &folder)
{
    QList<OtherYearMemo> found;
    folder.list([&](const FolderEntry &entry) {
        const std::optional<QDate> day = MemoFolder::dayOfMemoName(entry.name());
        if (!day || day->year() == y || day->month() != m || day->day() != d)
            return;
        const QString line =
            readFirstLine(folder.filePath(QFile::decodeName(entry.name().toByteArray())));
        if (!line.isEmpty())
            found.append({day->year(), line});
    });
    std::sort(found.begin(), found.end(),
              [](const OtherYearMemo &a, const OtherYearMemo &b) { return a.year > b.year; });
    return found;
}

MemoOverview::MemoOverview(MemoFolder &folder) : m_folder(folder) {}

// False when nothing can be kept: without a watch on the folder every call looks again.
bool MemoOverview::refresh()
{
    const quint64 changes = m_folder.changeCount();
    if (changes == m_seenChanges)
        return true;
    m_months.clear();
    m_versions.reset();
    m_seenChanges = changes;
    // Whether the next call can tell a change: a folder without a watch counts every look
    // as one.
    return m_folder.changeCount() == changes;
}

QMap<int, int> MemoOverview::versionCounts(int y, int m)
{
    // The journal folder changes only through this program, so it is listed on every call.
    if (!refresh())
        return withJournals(memoVersionCounts(y, m, m_folder), m_journalFolder, y, m);
    if (!m_versions)
        m_versions = listVersions(m_folder.path());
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
