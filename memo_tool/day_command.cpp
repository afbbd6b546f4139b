/*
 * Builds the one-line description of a day and prints it for the day subcommand. dayLine joins the
 * ISO date and weekday with the era year, the almanac text and the holiday, each only when not
 * empty, separated by spaces. dayCommand takes at most one argument and writes the line as UTF-8
 * to standard output.
 */
#include "day_command.h"

#include "number_text.h"

#include "almanac.h"
#include "japanese_era.h"
#include "month_grid.h"

#include <cstdio>

namespace mbp {

namespace {

// The holiday's name as the calendar shows it in the day's cell.
QString holidayOf(QDate date)
{
    // The holiday is found by laying out the month and taking the tooltip of the cell whose text
    // is the day's number; no such cell gives an empty name.
    const MonthGrid grid = calender(date.year(), date.month(), date);
    const QString day = QString::number(date.day());
    for (const DayCell &cell : grid.cells)
        if (cell.text == day)
            return cell.tooltip;
    return QString();
}

} // namespace

QString dayLine(QDate date, JapaneseEra &eras, Almanac &almanac)
{
    QStringList parts{date.toString(Qt::ISODate) + QStringLiteral(" (") +
                      weekdayName(date.dayOfWeek()) + u')'};
    for (const QString &part : {eras.yearOf(date), almanac.text(date), holidayOf(date)})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(u' ');
}

int dayCommand(const QStringList &arguments, QDate today)
{
    QDate date = today;
    // More than one argument, or one that is not a valid yyyy-MM-dd date, is a usage error with
    // status 2; with no argument today stays.
    if (arguments.size() > 1 ||
        (arguments.size() == 1 &&
         !(date = QDate::fromString(arguments[0], QStringLiteral("yyyy-MM-dd"))).isValid())) {
        std::fprintf(stderr, "mossbirchpad-memos: day takes one date, YYYY-MM-DD\n"
                             "Try 'mossbirchpad-memos --help'.\n");
        return 2;
    }
    JapaneseEra eras;
    Almanac almanac;
    const QByteArray line = (dayLine(date, eras, almanac) + u'\n').toUtf8();
    const bool written =
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size());
    // The flush is checked as well as the write, since buffered output can fail only when flushed;
    // either failure gives status 1.
    if (std::fflush(stdout) != 0 || !written) {
        std::fputs("mossbirchpad-memos: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

} // namespace mbp
