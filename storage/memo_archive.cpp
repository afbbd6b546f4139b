/*
 * Gathers the day memos of a folder within a date range, and the to-do memo if asked, into a
 * MemoArchive without writing anything. memoFiles lists the folder once, keeps names that parse as
 * a day memo inside the range, and sorts them by day. readMemoArchive then reads each file as a
 * record: read or decoding problems go to unread, memos holding more than blanks go to days, and
 * files whose bytes go on past the fields read are noted in partlyShown.
 */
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

bool holdsText(const QString &memo)
{
    return !memo.trimmed().isEmpty();
}

QDateTime modifiedTime(const QString &fileName)
{
    struct stat st;
    // If stat fails, the result is an invalid QDateTime, so that memo's modified time is invalid.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return QDateTime();
    // Only whole seconds are kept.
    return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, Qt::UTC);
}

// What a file's read says that a reader must be told: nothing for a memo that came out
// whole or a file that is empty or missing.
std::optional<UnreadMemo> problemOf(const QString &fileName, const ReadResult &result)
{
    // A missing file is no problem to report: that day simply has no memo.
    if (result.fileError != FileError::None && result.fileError != FileError::Missing)
        return UnreadMemo{fileName, result.error};
    if (result.ok() && !result.decodedCleanly)
        return UnreadMemo{fileName, QStringLiteral("holds bytes that are not Shift_JIS")};
    return std::nullopt;
}

// Whether the bytes after the fields that were read hold another field: anything but the line
// end and blanks.
bool holdsMoreFields(const ReadResult &result)
{
    // Everything after the end of the last field read is checked; a rest of "\r\n" or blanks alone
    // gives false.
    if (!result.ok() || result.fieldEnds.isEmpty())
        return false;
    const QByteArrayView rest = QByteArrayView(result.bytes).sliced(result.fieldEnds.last());
    return std::any_of(rest.begin(), rest.end(),
                       [](char c) { return c != '\r' && c != '\n' && c != ' '; });
}

// The memo files of folder: one listing, names told apart by their form.
QList<std::pair<QDate, QString>> memoFiles(const MemoFolder &folder, QDate from, QDate to)
{
    QList<std::pair<QDate, QString>> files;
    folder.list([&](const FolderEntry &entry) {
        const std::optional<QDate> day = MemoFolder::dayOfMemoName(entry.name());
        if (!day || (from.isValid() && *day < from) || (to.isValid() && *day > to))
            return;
        files.append({*day, QFile::decodeName(entry.name().toByteArray())});
    });
    // The pairs sort by day first, so days comes out in date order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

MemoArchive readMemoArchive(const MemoFolder &folder, QDate from, QDate to, bool withTodo)
{
    MemoArchive archive;
    const auto notePartlyShown = [&archive](const QString &fileName, const ReadResult &result) {
        if (holdsMoreFields(result))
            archive.partlyShown.append(
                {fileName, QStringLiteral("holds more fields than the memo; they are not shown")});
    };
    for (const auto &[day, fileName] : memoFiles(folder, from, to)) {
        const QString path = folder.filePath(fileName);
        QString stored;
        const ReadResult result = RecordFile::readRecord(path, {&stored});
        // A file with undecodable bytes still reads ok, so it can appear both in unread and in
        // days.
        if (const auto problem = problemOf(fileName, result))
            archive.unread.append(*problem);
        if (result.ok() && holdsText(stored)) {
            archive.days.append({day, MemoFile::fromStored(stored), fileName, modifiedTime(path)});
            notePartlyShown(fileName, result);
        }
    }
    if (withTodo) {
        const QString fileName = MemoFolder::todoName();
        const QString path = folder.filePath(fileName);
        RecordValue lastClosed;
        QString stored;
        const ReadResult result = RecordFile::readRecord(path, {&lastClosed, &stored});
        if (const auto problem = problemOf(fileName, result))
            archive.unread.append(*problem);
        if (const QDate *date = std::get_if<QDate>(&lastClosed))
            archive.todoLastClosed = *date;
        if (result.ok() && holdsText(stored)) {
            archive.todo = ArchivedMemo{QDate(), MemoFile::fromStored(stored), fileName, modifiedTime(path)};
            notePartlyShown(fileName, result);
        }
    }
    return archive;
}

} // namespace mbp
