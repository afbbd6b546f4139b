#pragma once

#include "sky_events.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace mbp {

// A date of the old lunisolar calendar (旧暦) as Japan reckons it.
struct LunarDate {
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 30
    bool leap = false;
    friend bool operator==(const LunarDate &, const LunarDate &) = default;
};

// The almanac of one day.
struct AlmanacDay {
    // The 旧暦 date. Where the rules give no single answer (2033 to 2034: months with two
    // principal terms) there are two readings: first the one that keeps the winter solstice
    // in the eleventh month (閏11月 in 2033), then the one that makes the first month without
    // a principal term the leap month (閏7月 in 2033). Empty outside the computed years.
    QList<LunarDate> readings;
    QString solarTerm; // "立春" on the day the sun reaches the term, else empty
};

// 六曜: (month + day) mod 6 gives 大安, 赤口, 先勝, 友引, 先負, 仏滅.
QString rokuyo(const LunarDate &date);

// "旧暦1月1日", "旧暦閏7月1日".
QString lunarDateText(const LunarDate &date);

// The name of the solar term at apparent ecliptic longitude degrees (a multiple of 15):
// 0 春分, 15 清明, ..., 315 立春, 330 雨水, 345 啓蟄.
QString solarTermName(int degrees);

// One line: "旧暦1月1日 先勝 立春"; two readings joined by "または" and marked "（定まらない）";
// empty outside the computed years.
QString almanacText(const AlmanacDay &day);

// The 旧暦 and the solar terms, worked out from the sky a month at a time, on the first
// question about a day of it, and kept.
//
// A 旧暦 month begins on the day (in Japan Standard Time) of a new moon. The month that holds
// the principal term of 330° (雨水) is the first, 0° (春分) the second, and so on to 270° (冬至)
// the eleventh; a month without one is the leap month of the month before.
class Almanac {
public:
    // Outside FirstAlmanacYear to LastAlmanacYear the day has no readings and no term.
    AlmanacDay day(QDate date);
    QString text(QDate date) { return almanacText(day(date)); }

private:
    // The months from the one holding the winter solstice of year y up to the one holding the
    // next: 12 or 13 of them.
    struct SolsticeYear {
        QList<QDate> starts;       // one more than the months: the next solstice month's start
        QList<int> principalTerms; // how many each month holds
        bool ambiguous = false;    // not exactly one leap month's worth of months without one
    };

    SolsticeYear solsticeYear(int y);
    QList<LunarDate> readings(QDate date);
    QDate newMoonDate(int n);
    QDate sunReachesDate(int degrees, int y);

    QHash<int, QList<AlmanacDay>> m_months; // by y * 12 + m - 1
    QHash<int, SolsticeYear> m_solsticeYears;
    QHash<int, QDate> m_newMoons;
    QHash<int, QDate> m_sunSteps; // by y * 360 + degrees
};

} // namespace mbp
