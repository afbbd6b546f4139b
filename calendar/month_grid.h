#pragma once

#include <QDate>
#include <QString>

#include <array>

namespace mbp {

enum class CellColour { Black, Blue, Red, Green };

// The colour a cell's text is drawn in, as 0xRRGGBB.
unsigned rgbOf(CellColour colour);

struct DayCell {
    QString text; // "1" ... "31", or empty where the month shows no day
    CellColour colour = CellColour::Black;
    QString tooltip; // a holiday's name, or empty
    friend bool operator==(const DayCell &, const DayCell &) = default;
};

// The 42 day cells of one drawn month, numbered 1..42 row by row, seven columns from Monday.
struct MonthGrid {
    static constexpr int CellCount = 42;
    std::array<DayCell, CellCount> cells;

    DayCell &cell(int n) { return cells[n - 1]; }
    const DayCell &cell(int n) const { return cells[n - 1]; }
    static int column(int n) { return (n - 1) % 7; }
    static int row(int n) { return (n - 1) / 7; }
};

// Black on weekdays, blue on Saturday (column 5), red on Sunday (column 6).
CellColour weekdayColour(int column);

// Empties every cell and gives it its weekday colour.
void formini(MonthGrid &grid);

// Lays out month m of year y from its start column: places the day numbers and marks the
// month's holidays.
void disp(MonthGrid &grid, int y, int m, int uru, int ad);

// Places the days of month m from start column s and marks its holidays; vernalDay and
// autumnalDay are the equinox days of the month (0 outside March and September).
void layOutMonth(MonthGrid &grid, int m, int s, int uru, int vernalDay, int autumnalDay);

// The February layouts of a common and a leap year for start column std.
void feb(MonthGrid &grid, int std);
void feburu(MonthGrid &grid, int std);

// Turns today's cell green when month m of year y is today's month; its tooltip stays.
void markToday(MonthGrid &grid, int y, int m, QDate today);

// One whole draw: clearing, layout with holidays, today mark.
MonthGrid calender(int y, int m, QDate today);

} // namespace mbp
