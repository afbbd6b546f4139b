#include "todo_file.h"

#include <QLocale>

namespace mbp {

namespace {

// A stored value as the date field shows it: dates in the user's short date format.
QString asText(const RecordValue &value)
{
    if (const auto *date = std::get_if<QDate>(&value))
        return QLocale().toString(*date, QLocale::ShortFormat);
    if (const auto *number = std::get_if<double>(&value))
        return QLocale::c().toString(*number, 'g', 17);
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return QString();
}

} // namespace

TodoFile::TodoFile(const MemoFolder &folder) : MemoFile(MemoFolder::todoName(), folder) {}

std::optional<TodoFile::Contents> TodoFile::load()
{
    RecordValue date;
    QString stored;
    const ReadResult result = read({&date, &stored});
    if (!result.ok()) {
        // The window keeps its design contents. A file that holds just a date loses nothing
        // when its closing writes a complete line; anything else it held would be lost.
        const QDate *lastClosed = std::get_if<QDate>(&date);
        const bool onlyADate = result.fieldsRead == 1 && lastClosed &&
                               holdsSameText(result.bytes, 0, {RecordItem(*lastClosed)});
        noteShown(QString(), !result.bytes.isEmpty() && !onlyADate);
        return std::nullopt;
    }
    // The date is replaced on every closing, as designed; the memo must come back whole.
    const QString memo = fromStored(stored);
    noteShown(memo, !holdsSameText(result.bytes, result.fieldEnds[0], {RecordItem(toStored(memo))}));
    return Contents{asText(date), memo};
}

SaveOutcome TodoFile::save(QDate today, const QString &memo, const SaveConsent &consent)
{
    return write(memo, {RecordItem(today), RecordItem(toStored(memo))}, consent);
}

} // namespace mbp
