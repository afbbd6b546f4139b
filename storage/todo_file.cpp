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

TodoFile::TodoFile() : MemoFile(QStringLiteral("todo.dat")) {}

std::optional<TodoFile::Contents> TodoFile::load()
{
    RecordValue date;
    QString memo;
    if (!read({&date, &memo}).ok)
        return std::nullopt;
    return Contents{asText(date), fromStored(memo)};
}

SaveOutcome TodoFile::save(QDate today, const QString &memo, const SaveConsent &consent)
{
    return write({RecordItem(today), RecordItem(toStored(memo))}, consent);
}

} // namespace mbp
