#include "calendar_math.h"

namespace mbp {

namespace {

int floorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int floorMod(int a, int b)
{
    return a - floorDiv(a, b) * b;
}

// Leap years in 1..n for n >= 0; differences of it count leap years in any span of years.
int leapsThrough(int n)
{
    return floorDiv(n, 4) - floorDiv(n, 100) + floorDiv(n, 400);
}

int leapsBetween(int first, int last)
{
    return leapsThrough(last) - leapsThrough(first - 1);
}

} // namespace

int leapFlag(int y)
{
    int uru = 0;
    if (floorMod(y, 4) == 0) {
        uru = 1;
        if (floorMod(y, 100) == 0) {
            uru = 0;
            if (floorMod(y, 400) == 0)
                uru = 1;
        }
    }
    return uru;
}

YearStart yearStart(int y, int m)
{
    YearStart r{};
    r.uru = leapFlag(y);
    if (y > 2000) {
        int l = leapsBetween(2000, y);
        if (r.uru == 1 && m < 3)
            l = l - 1; // the year's own 29 February has not come yet
        r.std = (5 + floorMod((y - 2000) + l, 7)) % 7;
        r.ad = -l;
    } else {
        int l = leapsBetween(y, 2000);
        if (r.uru == 1 && m > 2)
            l = l - 1; // the year's own 29 February lies behind
        r.std = floorMod(6 + (y - 2000) - l, 7);
        r.ad = l;
    }
    return r;
}

int monthOffset(int m)
{
    static constexpr int offsets[12] = {7, 3, 3, 6, 8, 4, 6, 2, 5, 7, 3, 5};
    return m >= 1 && m <= 12 ? offsets[m - 1] : 0;
}

int monthDays(int m, int uru)
{
    switch (m) {
    case 2:
        return uru == 1 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

int startColumn(int y, int m)
{
    return (yearStart(y, m).std + monthOffset(m)) % 7;
}

} // namespace mbp
