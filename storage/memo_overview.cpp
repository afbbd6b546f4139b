#include "memo_overview.h"

#include "daily_memo_file.h"
#include "record_file.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QHash>

namespace mbp {

namespace {

// Far more than a tooltip shows of a line: code page 932 takes at most two bytes a character.
constexpr qint64 HeadBytes = 256;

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

} // namespace

QMap<int, QString> memoFirstLines(int y, int m)
{
    QHash<QString, int> dayOfFile;
    const int days = QDate(y, m, 1).daysInMonth();
    dayOfFile.reserve(days);
    for (int d = 1; d <= days; ++d)
        dayOfFile.insert(DailyMemoFile::fileNameFor(y, m, d), d);

    QMap<int, QString> lines;
    // QDir::Files already passes over directories and special files; isFile() says so
    // explicitly, since opening a FIFO would wait for a writer that never comes.
    QDirIterator entries(QStringLiteral("."), QDir::Files);
    while (entries.hasNext()) {
        entries.next();
        const auto day = dayOfFile.constFind(entries.fileName());
        if (day == dayOfFile.cend() || !entries.fileInfo().isFile())
            continue;
        QFile file(entries.filePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            continue;
        const QByteArray head = file.read(HeadBytes);
        QString memo;
        if (!RecordFile::readRecordFrom(head, {&memo}).ok)
            continue;
        const QString line = firstLine(memo, head.size() == HeadBytes);
        if (!line.isEmpty())
            lines.insert(*day, line);
    }
    return lines;
}

} // namespace mbp
