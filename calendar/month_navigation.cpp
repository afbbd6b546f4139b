/*
 * Steps the shown month by years and months, wrapping a month of 0 or 13 into the neighbouring
 * year and refusing years outside 100 to 9999. It also picks the month to redraw when the day
 * turns.
 */
#include "month_navigation.h"

namespace mbp {

std::optional<YearMonth> step(YearMonth shown, int years, int months)
{
    int y = shown.y + years;
    int m = shown.m + months;
    if (m == 0) {
        y -= 1;
        m = 12;
    } else if (m == 13) {
        y += 1;
        m = 1;
    }
    if (y < 100 || y > 9999)
        return std::nullopt;
    return YearMonth{y, m};
}

YearMonth monthToRedraw(YearMonth shown, QDate drawnOn, QDate today)
{
    const bool wasCurrent = shown.y == drawnOn.year() && shown.m == drawnOn.month();
    // For example, a window drawn on 31 March and still showing March moves to April on 1 April,
    // while one showing May stays on May.
    if (wasCurrent && (today.year() != shown.y || today.month() != shown.m))
        return {today.year(), today.month()};
    return shown;
}

} // namespace mbp
