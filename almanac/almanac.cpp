/*
 * Works out each day's 旧暦 reading and solar term from new moons and the sun's longitude, and
 * caches the results at four levels. day() builds a whole month of AlmanacDay entries on the first
 * request for that month. Each day's readings come from readings(), which finds the date within
 * its solstice year (from the month holding one winter solstice to the month holding the next) and
 * numbers that year's months. solsticeYear() counts the principal terms in each month and marks
 * years where the leap rule gives no single answer. newMoonDate() and sunReachesDate() turn
 * sky_events instants into Japan dates and keep them by key.
 */
#include "almanac.h"

#include <algorithm>

namespace mbp {

namespace {

constexpr int MonthsPerYear = 12;
constexpr int WinterSolstice = 270;
constexpr int SolsticeMonth = 11;

// Numbers a run of months that starts with the winter solstice's month (the eleventh): each
// month is the next one, but a leap month repeats the number before it.
QList<LunarDate> numbered(qsizetype count, const QList<bool> &leap)
{
    QList<LunarDate> months;
    LunarDate month{SolsticeMonth, 1, false};
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) {
            month.leap = leap[i];
            // A leap month keeps the number before it. Example: leap flags [f, f, f, t] give 11,
            // 12, 1, 閏1.
            if (!month.leap)
                month.month = month.month % MonthsPerYear + 1;
        }
        months.append(month);
    }
    return months;
}

// Makes the first `leaps` months without a principal term leap months, the solstice's own
// month apart.
QList<bool> firstTermlessAsLeap(const QList<int> &principalTerms, qsizetype leaps)
{
    QList<bool> leap(principalTerms.size(), false);
    // When leaps is zero or below, no month is marked.
    for (qsizetype i = 1; i < principalTerms.size() && leaps > 0; ++i) {
        if (principalTerms[i] == 0) {
            leap[i] = true;
            --leaps;
        }
    }
    return leap;
}

} // namespace

QString rokuyo(const LunarDate &date)
{
    static const char16_t *const names[] = {u"大安", u"赤口", u"先勝", u"友引", u"先負", u"仏滅"};
    // The leap flag plays no part. Example: 1月1日 gives (1 + 1) % 6 = 2, which is 先勝.
    return QString::fromUtf16(names[(date.month + date.day) % 6]);
}

QString lunarDateText(const LunarDate &date)
{
    return QStringLiteral("旧暦%1%2月%3日")
        .arg(date.leap ? QStringLiteral("閏") : QString())
        .arg(date.month)
        .arg(date.day);
}

QString solarTermName(int degrees)
{
    static const char16_t *const names[] = {u"春分", u"清明", u"穀雨", u"立夏", u"小満", u"芒種",
                                            u"夏至", u"小暑", u"大暑", u"立秋", u"処暑", u"白露",
                                            u"秋分", u"寒露", u"霜降", u"立冬", u"小雪", u"大雪",
                                            u"冬至", u"小寒", u"大寒", u"立春", u"雨水", u"啓蟄"};
    // Any integer, negative ones too, is brought into 0..359 before dividing. Example: -45 becomes
    // 315, step 21, 立春. A value that is not a multiple of 15 falls to the term below it.
    const int step = ((degrees % 360 + 360) % 360) / 15;
    return QString::fromUtf16(names[step]);
}

QString almanacText(const AlmanacDay &day)
{
    QStringList readings;
    for (const LunarDate &date : day.readings)
        readings.append(lunarDateText(date) + u' ' + rokuyo(date));
    QString text = readings.join(QStringLiteral(" または "));
    if (readings.size() > 1)
        text += QStringLiteral("（定まらない）");
    if (!day.solarTerm.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + day.solarTerm;
    return text;
}

AlmanacDay Almanac::day(QDate date)
{
    if (!date.isValid())
        return {};
    const int y = date.year();
    // One key per calendar month. Example: March 2024 gives 2024 * 12 + 2 = 24290.
    const int key = y * MonthsPerYear + date.month() - 1;
    auto month = m_months.find(key);
    if (month == m_months.end()) {
        // Outside the computed years the days stay default, and the month is still cached, so it
        // is not rebuilt.
        QList<AlmanacDay> days(date.daysInMonth());
        if (y >= FirstAlmanacYear && y <= LastAlmanacYear) {
            const QDate first(y, date.month(), 1);
            for (qsizetype d = 0; d < days.size(); ++d)
                days[d].readings = readings(first.addDays(d));
            // Every 15° step of year y is found, and only those that land in this month mark their
            // day.
            for (int degrees = 0; degrees < 360; degrees += 15) {
                const QDate reached = sunReachesDate(degrees, y);
                if (reached.month() == date.month())
                    days[reached.day() - 1].solarTerm = solarTermName(degrees);
            }
        }
        month = m_months.insert(key, days);
    }
    return month->at(date.day() - 1);
}

QList<LunarDate> Almanac::readings(QDate date)
{
    // The solstice year that holds the date: the one from this December's solstice month, or
    // from last year's.
    int y = date.year();
    if (date < solsticeYear(y).starts.front())
        --y;
    const SolsticeYear held = solsticeYear(y);
    const qsizetype count = held.principalTerms.size();
    qsizetype index = 0;
    // starts has count + 1 entries, and the last is the next solstice month's start. Stopping at
    // count - 1 keeps index on a month of held.
    while (index + 1 < count && held.starts[index + 1] <= date)
        ++index;
    // The new moon's own day is day 1.
    const int day = int(held.starts[index].daysTo(date)) + 1;

    // Keeping the solstice in the eleventh month: a year of 13 months has one leap month, the
    // first without a principal term.
    LunarDate kept =
        numbered(count, firstTermlessAsLeap(held.principalTerms, count - MonthsPerYear))[index];
    kept.day = day;
    if (!held.ambiguous)
        return {kept};

    // The rule read month by month: across the solstice years where it gives no single
    // answer, the leap months fall on the first months without a principal term.
    int from = y, to = y;
    // Neighbouring ambiguous years are joined, at most three on each side. This way the leaps
    // counted below match the extra months of the whole run.
    while (from > y - 3 && solsticeYear(from - 1).ambiguous)
        --from;
    while (to < y + 3 && solsticeYear(to + 1).ambiguous)
        ++to;
    QList<int> principalTerms;
    qsizetype position = index;
    for (int year = from; year <= to; ++year) {
        if (year == y)
            position += principalTerms.size();
        principalTerms.append(solsticeYear(year).principalTerms);
    }
    const qsizetype leaps = principalTerms.size() - MonthsPerYear * (to - from + 1);
    LunarDate literal =
        numbered(principalTerms.size(), firstTermlessAsLeap(principalTerms, leaps))[position];
    literal.day = day;
    // When both rules agree, there is a single reading.
    if (literal == kept)
        return {kept};
    return {kept, literal};
}

Almanac::SolsticeYear Almanac::solsticeYear(int y)
{
    auto found = m_solsticeYears.constFind(y);
    if (found != m_solsticeYears.constEnd())
        return *found;

    // The new moon on or before the solstice's day begins its month.
    const auto solsticeMonth = [this](int year) {
        const QDate solstice = sunReachesDate(WinterSolstice, year);
        int n = newMoonNumberNear(double(solstice.toJulianDay()));
        // newMoonNumberNear gives an estimate. These two loops settle on the n with newMoonDate(n)
        // <= solstice < newMoonDate(n + 1).
        while (newMoonDate(n) > solstice)
            --n;
        while (newMoonDate(n + 1) <= solstice)
            ++n;
        return n;
    };
    SolsticeYear months;
    const int last = solsticeMonth(y + 1);
    for (int n = solsticeMonth(y); n <= last; ++n)
        months.starts.append(newMoonDate(n));
    months.principalTerms.fill(0, months.starts.size() - 1);
    // The span crosses the first of January, so terms of both calendar years are tried, and those
    // outside the span are skipped.
    for (int year : {y, y + 1}) {
        for (int degrees = 0; degrees < 360; degrees += 30) {
            const QDate reached = sunReachesDate(degrees, year);
            if (reached < months.starts.front() || reached >= months.starts.back())
                continue;
            qsizetype i = 0;
            // This finds starts[i] <= reached < starts[i + 1]. The range check above keeps i below
            // the last start.
            while (months.starts[i + 1] <= reached)
                ++i;
            ++months.principalTerms[i];
        }
    }
    const qsizetype termless = months.principalTerms.count(0);
    // A 13-month year with exactly one termless month and no month of two terms is not ambiguous,
    // and neither is a 12-month year with none termless.
    months.ambiguous = termless != months.principalTerms.size() - MonthsPerYear ||
                       std::any_of(months.principalTerms.cbegin(), months.principalTerms.cend(),
                                   [](int terms) { return terms > 1; });
    return *m_solsticeYears.insert(y, months);
}

QDate Almanac::newMoonDate(int n)
{
    auto found = m_newMoons.constFind(n);
    if (found == m_newMoons.constEnd())
        found = m_newMoons.insert(n, japanDate(newMoon(n)));
    return *found;
}

QDate Almanac::sunReachesDate(int degrees, int y)
{
    // Degrees below 360 keep the keys distinct. Example: 2024 and 270° give 728910.
    const int key = y * 360 + degrees;
    auto found = m_sunSteps.constFind(key);
    if (found == m_sunSteps.constEnd())
        found = m_sunSteps.insert(key, japanDate(sunReaches(degrees, y)));
    return *found;
}

} // namespace mbp
