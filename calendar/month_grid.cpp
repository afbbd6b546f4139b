/*
 * Fills the 42 cells of a drawn month. calender first gives every cell its weekday colour. It then
 * places the days from the start column that yearStart and startColumn derive, and colours
 * holidays red with their names. Last, it turns today's cell green. Because of this order, a
 * holiday that falls today ends up green but keeps its tooltip.
 */
#include "month_grid.h"

#include "calendar_math.h"
#include "holidays.h"

namespace mbp {

namespace {

// Day d stands in cell s + d; its holidays turn it red and name it in the tooltip.
void layOut(MonthGrid &grid, int s, int days, const QList<HolidayMark> &marks)
{
    // Day d goes into cell s + d, so with s = 2 day 1 sits in cell 3, which is column 2, a
    // Wednesday.
    for (int d = 1; d <= days; ++d)
        grid.cell(s + d).text = QString::number(d);
    for (const HolidayMark &mark : marks) {
        DayCell &cell = grid.cell(s + mark.day);
        cell.colour = CellColour::Red;
        cell.tooltip = mark.name;
    }
}

} // namespace

unsigned rgbOf(CellColour colour)
{
    switch (colour) {
    case CellColour::Blue:
        return 0x0000ff;
    case CellColour::Red:
        return 0xff0000;
    case CellColour::Green:
        return 0x00ff00;
    case CellColour::Black:
        break;
    }
    return 0x000000;
}

CellColour weekdayColour(int column)
{
    switch (column) {
    case 5:
        return CellColour::Blue;
    case 6:
        return CellColour::Red;
    default:
        return CellColour::Black;
    }
}

void formini(MonthGrid &grid)
{
    for (int n = 1; n <= MonthGrid::CellCount; ++n)
        grid.cell(n) = DayCell{QString(), weekdayColour(MonthGrid::column(n)), QString()};
}

void feb(MonthGrid &grid, int std)
{
    // February is asked for its holidays with both equinox days set to 0.
    layOut(grid, std, 28, monthHolidays(2, std, 0, 0));
}

void feburu(MonthGrid &grid, int std)
{
    layOut(grid, std, 29, monthHolidays(2, std, 0, 0));
}

void layOutMonth(MonthGrid &grid, int m, int s, int uru, int vernalDay, int autumnalDay)
{
    if (m == 2) {
        if (uru == 1)
            feburu(grid, s);
        else
            feb(grid, s);
        return;
    }
    // Only cells that hold a day are overwritten, so the cells before and after the month keep
    // their empty text and weekday colour.
    layOut(grid, s, monthDays(m, uru), monthHolidays(m, s, vernalDay, autumnalDay));
}

void disp(MonthGrid &grid, int y, int m, int uru, int ad)
{
    layOutMonth(grid, m, startColumn(y, m), uru, vernal(y, m, ad), autumnal(y, m, ad));
}

void markToday(MonthGrid &grid, int y, int m, QDate today)
{
    if (today.year() != y || today.month() != m)
        return;
    const QString day = QString::number(today.day());
    for (DayCell &cell : grid.cells) {
        // The match is by text, so only the cell showing today's number turns green, and empty
        // cells never match.
        if (cell.text == day)
            cell.colour = CellColour::Green;
    }
}

MonthGrid calender(int y, int m, QDate today)
{
    MonthGrid grid;
    formini(grid);
    const YearStart start = yearStart(y, m);
    disp(grid, y, m, start.uru, start.ad);
    markToday(grid, y, m, today);
    return grid;
}

} // namespace mbp
