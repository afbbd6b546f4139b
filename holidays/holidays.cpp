#include "holidays.h"

#include <cmath>

namespace mbp {

namespace {

// The equinox day by the usual approximation: a base day in 2000 drifting 0.2421904 day a
// year, pulled back one day for each leap year passed. ad counts the leap years from 2000
// itself for later years, hence the extra day after 2000.
int equinox(int y, int ad, double base)
{
    double t = base + (y - 2000) * 0.2421904;
    t = t + ad;
    if (y > 2000)
        t = t + 1;
    return static_cast<int>(std::floor(t));
}

// Weekday of day d when day 1 stands in column s: 0 = Monday ... 6 = Sunday.
int weekday(int s, int d)
{
    return (s + d - 1) % 7;
}

// Day of the n-th Monday of the month.
int nthMonday(int s, int n)
{
    return s == 0 ? 7 * n - 6 : 7 * n + 1 - s;
}

constexpr int Sunday = 6;

const QString substitute = QStringLiteral("振替休日");

} // namespace

int vernal(int y, int m, int ad)
{
    return m == 3 ? equinox(y, ad, 20.69115) : 0;
}

int autumnal(int y, int m, int ad)
{
    return m == 9 ? equinox(y, ad, 23.1026) : 0;
}

QList<HolidayMark> monthHolidays(int m, int s, int vernalDay, int autumnalDay)
{
    QList<HolidayMark> marks;
    auto mark = [&](int day, const QString &name) { marks.append({day, name}); };
    // A holiday that falls on a Sunday gives the Monday after it as a substitute holiday.
    auto markWithSubstitute = [&](int day, const QString &name) {
        mark(day, name);
        if (weekday(s, day) == Sunday)
            mark(day + 1, substitute);
    };

    switch (m) {
    case 1:
        markWithSubstitute(1, QStringLiteral("元日"));
        mark(nthMonday(s, 2), QStringLiteral("成人の日"));
        break;
    case 2:
        markWithSubstitute(11, QStringLiteral("建国記念日"));
        break;
    case 3:
        if (vernalDay >= 19 && vernalDay <= 21)
            markWithSubstitute(vernalDay, QStringLiteral("春分の日"));
        break;
    case 4:
        markWithSubstitute(29, QStringLiteral("昭和の日"));
        break;
    case 5:
        mark(3, QStringLiteral("憲法記念日"));
        mark(4, QStringLiteral("みどりの日"));
        mark(5, QStringLiteral("こどもの日"));
        // 3 to 5 May are all holidays, so a Sunday among them moves the rest day to 6 May.
        if (weekday(s, 3) == Sunday || weekday(s, 4) == Sunday || weekday(s, 5) == Sunday)
            mark(6, substitute);
        break;
    case 7:
        mark(nthMonday(s, 3), QStringLiteral("海の日"));
        break;
    case 9: {
        const int aged = nthMonday(s, 3);
        if (autumnalDay < 21 || autumnalDay > 24) {
            mark(aged, QStringLiteral("敬老の日"));
            break;
        }
        if (autumnalDay == aged) {
            // Both holidays on one Monday: one combined name, and the Tuesday after it rests.
            mark(aged, QStringLiteral("秋分の日&敬老の日"));
            mark(aged + 1, substitute);
            break;
        }
        mark(aged, QStringLiteral("敬老の日"));
        markWithSubstitute(autumnalDay, QStringLiteral("秋分の日"));
        if (autumnalDay == aged + 2)
            mark(aged + 1, QStringLiteral("国民の休日"));
        break;
    }
    case 10:
        mark(nthMonday(s, 2), QStringLiteral("体育の日"));
        break;
    case 11:
        markWithSubstitute(3, QStringLiteral("文化の日"));
        markWithSubstitute(23, QStringLiteral("勤労感謝の日"));
        break;
    case 12:
        markWithSubstitute(23, QStringLiteral("天皇誕生日"));
        break;
    default: // June, August and anything else carry no holiday
        break;
    }
    return marks;
}

} // namespace mbp
