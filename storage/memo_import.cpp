/*
 * Imports a memo into a calendar's folder without ever replacing a stored file. importRecord
 * encodes the items as one record, writes it where no file stands, and otherwise compares bytes
 * with the file and its conflict copies before writing a new conflict sibling. Both public
 * functions only build the path and the record items and hand them to importRecord.
 */
#include "memo_import.h"

#include "daily_memo_file.h"
#include "memo_versions.h"
#include "record_file.h"
#include "todo_file.h"

namespace mbp {

namespace {

QString describe(const FileStatus &status)
{
    // An empty systemText falls back to a fixed phrase, so a failed result always carries some
    // text.
    return status.systemText.isEmpty() ? QStringLiteral("cannot be read or written")
                                       : status.systemText;
}

ImportedMemo importRecord(const QString &path, const QList<RecordItem> &items)
{
    ImportedMemo result;
    result.fileName = path;
    // With Replace, characters code page 932 cannot store are written as "?" and reported in
    // unencodable instead of failing the import.
    const WriteResult encoded = RecordFile::encodeRecord(items, RecordFile::Unencodable::Replace);
    if (!encoded.ok()) {
        result.error = QStringLiteral("the memo has no stored form");
        return result;
    }
    result.unencodable = encoded.unencodable;

    const FileContents present = readStoredFile(path);
    // Written only where nothing stands; should a file appear meanwhile, it is kept aside.
    const SeenVersion nothing{false, {}};
    if (present.status.error == FileError::Missing) {
        const StoreStatus stored = replaceStoredFile(path, encoded.bytes, &nothing);
        if (!stored.ok()) {
            result.error = describe(stored);
            return result;
        }
        result.outcome = ImportedMemo::Outcome::Written;
        return result;
    }
    if (!present.status.ok()) {
        result.error = describe(present.status);
        return result;
    }
    // Byte equality, so importing the same text twice writes nothing the second time.
    if (present.bytes == encoded.bytes) {
        result.outcome = ImportedMemo::Outcome::AlreadyThere;
        return result;
    }
    // Only conflict copies are compared, so a repeated import finds the copy an earlier one made.
    for (const MemoVersion &version : findVersions(path)) {
        if (version.kind == VersionKind::ConflictCopy &&
            readStoredFile(version.fileName).bytes == encoded.bytes) {
            result.outcome = ImportedMemo::Outcome::AlreadyThere;
            result.fileName = version.fileName;
            return result;
        }
    }
    const QString versionName = unusedSiblingName(path, QStringLiteral("conflict"));
    const StoreStatus stored = replaceStoredFile(versionName, encoded.bytes, &nothing);
    if (!stored.ok()) {
        result.error = describe(stored);
        return result;
    }
    result.outcome = ImportedMemo::Outcome::KeptAsVersion;
    result.fileName = versionName;
    return result;
}

} // namespace

ImportedMemo importDayMemo(const MemoFolder &folder, QDate day, const QString &memo)
{
    return importRecord(DailyMemoFile(day.year(), day.month(), day.day(), folder).path(),
                        {RecordItem(MemoFile::toStored(memo))});
}

ImportedMemo importTodoMemo(const MemoFolder &folder, QDate lastClosed, const QString &memo)
{
    // The to-do record holds the closing date first and then the memo, the order readVersion
    // expects.
    return importRecord(TodoFile(folder).path(),
                        {RecordItem(lastClosed), RecordItem(MemoFile::toStored(memo))});
}

} // namespace mbp
