#pragma once

#include <QList>
#include <QString>

namespace mbp {

// A holiday on day `day` of the month being drawn, with the name shown as its tooltip.
struct HolidayMark {
    int day;
    QString name;
    friend bool operator==(const HolidayMark &, const HolidayMark &) = default;
};

// The day of March (vernal) or September (autumnal) on which the equinox holiday falls for year
// y, given the signed leap count ad of the month layout; 0 for every other month.
int vernal(int y, int m, int ad);
int autumnal(int y, int m, int ad);

// The holiday marks of month m whose day 1 stands in column s (0 = Monday ... 6 = Sunday).
// vernalDay and autumnalDay are what vernal() and autumnal() gave for this month; any value
// but the equinox candidate days (19..21 in March, 21..24 in September) marks no equinox.
// Months outside 1..12 have no marks. Where a day gets two names the later mark wins.
QList<HolidayMark> monthHolidays(int m, int s, int vernalDay, int autumnalDay);

} // namespace mbp
