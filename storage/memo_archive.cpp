#include "memo_archive.h"

#include "daily_memo_file.h"
#include "record_file.h"
#include "todo_file.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace mbp {

namespace {

QString fromStored(QString stored)
{
    return stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool holdsText(const QString &memo)
{
    return !memo.trimmed().isEmpty();
}

QDateTime modifiedTime(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC);
}

// What a file's read says that a reader must be told: nothing for a memo that came out
// whole or a file that is empty or missing.
std::optional<UnreadMemo> problemOf(const QString &fileName, const ReadResult &result)
{
    if (result.fileError != FileError::None && result.fileError != FileError::Missing)
        return UnreadMemo{fileName, result.error};
    if (result.ok && !result.decodedCleanly)
        return UnreadMemo{fileName, QStringLiteral("holds bytes that are not Shift_JIS")};
    return std::nullopt;
}

// Whether the bytes after the fields that were read hold another field: anything but the line
// end and blanks.
bool holdsMoreFields(const ReadResult &result)
{
    if (!result.ok || result.fieldEnds.isEmpty())
        return false;
    const QByteArrayView rest = QByteArrayView(result.bytes).sliced(result.fieldEnds.last());
    return std::any_of(rest.begin(), rest.end(),
                       [](char c) { return c != '\r' && c != '\n' && c != ' '; });
}

// The memo files of folder: one listing, names told apart by their form.
QList<std::pair<QDate, QString>> memoFiles(const QString &folder, QDate from, QDate to)
{
    QList<std::pair<QDate, QString>> files;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return files;
    static const QByteArray ending = QStringLiteral("日の予定.dat").toUtf8();
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.endsWith(ending))
            continue;
        const QString fileName = QFile::decodeName(entry->d_name);
        const QDate day = dayOfMemoFile(fileName);
        if (!day.isValid() || (from.isValid() && day < from) || (to.isValid() && day > to))
            continue;
        files.append({day, fileName});
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

QDate dayOfMemoFile(const QString &fileName)
{
    const qsizetype year = fileName.indexOf(u'年');
    const qsizetype month = fileName.indexOf(u'月');
    const qsizetype day = fileName.indexOf(u'日');
    if (year < 0 || month < year || day < month)
        return QDate();
    bool ok[3] = {};
    const int y = QStringView(fileName).left(year).trimmed().toInt(&ok[0]);
    const int m = QStringView(fileName).sliced(year + 1, month - year - 1).trimmed().toInt(&ok[1]);
    const int d = QStringView(fileName).sliced(month + 1, day - month - 1).trimmed().toInt(&ok[2]);
    if (!ok[0] || !ok[1] || !ok[2] || !QDate::isValid(y, m, d))
        return QDate();
    // Only the name the calendar itself would give the day: " 2026年 1月 5日の予定.dat", not
    // "2026年01月05日の予定.dat", which the calendar would never open.
    if (DailyMemoFile::fileNameFor(y, m, d) != fileName)
        return QDate();
    return QDate(y, m, d);
}

MemoArchive readMemoArchive(const QString &folder, QDate from, QDate to, bool withTodo)
{
    const QDir dir(folder);
    MemoArchive archive;
    const auto notePartlyShown = [&archive](const QString &fileName, const ReadResult &result) {
        if (holdsMoreFields(result))
            archive.partlyShown.append(
                {fileName, QStringLiteral("holds more fields than the memo; they are not shown")});
    };
    for (const auto &[day, fileName] : memoFiles(folder, from, to)) {
        const QString path = dir.filePath(fileName);
        QString stored;
        const ReadResult result = RecordFile::readRecord(path, {&stored});
        if (const auto problem = problemOf(fileName, result))
            archive.unread.append(*problem);
        if (result.ok && holdsText(stored)) {
            archive.days.append({day, fromStored(stored), fileName, modifiedTime(path)});
            notePartlyShown(fileName, result);
        }
    }
    if (withTodo) {
        const QString fileName = TodoFile().fileName();
        const QString path = dir.filePath(fileName);
        RecordValue lastClosed;
        QString stored;
        const ReadResult result = RecordFile::readRecord(path, {&lastClosed, &stored});
        if (const auto problem = problemOf(fileName, result))
            archive.unread.append(*problem);
        if (const QDate *date = std::get_if<QDate>(&lastClosed))
            archive.todoLastClosed = *date;
        if (result.ok && holdsText(stored)) {
            archive.todo = ArchivedMemo{QDate(), fromStored(stored), fileName, modifiedTime(path)};
            notePartlyShown(fileName, result);
        }
    }
    return archive;
}

} // namespace mbp
