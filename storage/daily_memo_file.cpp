/*
 * Reads and writes one day's memo as a single stored text item through MemoFile; load tells
 * MemoFile, through noteShown, whether the file held more than the memo it returns.
 */
#include "daily_memo_file.h"

#include "number_text.h"

namespace mbp {

DailyMemoFile::DailyMemoFile(int y, int m, int d, const MemoFolder &folder)
    : MemoFile(MemoFolder::dayMemoName(y, m, d), folder), m_title(title(y, m, d))
{
}

QString DailyMemoFile::title(int y, int m, int d)
{
    return displayedMonthText(y, m) + blankLed(d) + QStringLiteral("日の予定");
}

namespace {

// Blanks and line ends are all a file can hold and still hold no memo.
bool holdsNothing(const QByteArray &bytes)
{
    for (char c : bytes)
        if (c != ' ' && c != '\r' && c != '\n')
            return false;
    return true;
}

} // namespace

QString DailyMemoFile::load()
{
    QString stored;
    const ReadResult result = read({&stored});
    const QString memo = fromStored(stored);
    // A file of only blanks and line ends holds nothing more. Otherwise it holds more when it has
    // other than one field, or when the memo stored again would not give the same text.
    const bool heldMore =
        !holdsNothing(result.bytes) &&
        (result.fieldsRead != 1 || !holdsSameText(result.bytes, 0, {RecordItem(toStored(memo))}));
    noteShown(memo, heldMore);
    return memo;
}

SaveOutcome DailyMemoFile::save(const QString &memo, const SaveConsent &consent)
{
    return write(memo, {RecordItem(toStored(memo))}, consent);
}

} // namespace mbp
