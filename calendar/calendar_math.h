#pragma once

namespace mbp {

// Everything is counted from one anchor: 1 January 2000 was a Saturday. Years are Gregorian
// throughout, also before the calendar was introduced.

// 1 when y is a leap year, else 0.
int leapFlag(int y);

// The three numbers a month layout starts from.
struct YearStart {
    int uru; // leap flag of y
    int ad;  // signed leap count: -L after 2000, +L up to 2000
    int std; // January's start column (0 = Monday), plus one from March on in a leap year
};

YearStart yearStart(int y, int m);

// Days of the months before m in a common year, modulo 7 (7 and 8 stand for 0 and 1).
int monthOffset(int m);

// Days in month m; uru = 1 gives February 29 days.
int monthDays(int m, int uru);

// Column of day 1 of month m of year y (0 = Monday ... 6 = Sunday).
int startColumn(int y, int m);

} // namespace mbp
