// The 旧暦, the 六曜 and the solar terms of a day. Expected dates come from the published
// tables (the 旧正月 of each year and the solar terms of 2026 as the National Astronomical
// Observatory of Japan's 暦要項 gives them) and, over 1900 to 2100, from the new moons and
// principal terms of PyEphem (sky_reference.py, passed in MBP_SKY_REFERENCE by ctest).
#include "almanac.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace mbp;

namespace {

LunarDate lunar(int month, int day, bool leap = false)
{
    return LunarDate{month, day, leap};
}

struct SkyEvent {
    QDate japan;
    bool nearMidnight; // within a minute of it: the two libraries may put it on either side
    int degrees;       // of the sun; -1 for a new moon
};

QList<SkyEvent> readReference()
{
    QList<SkyEvent> events;
    QFile file(qEnvironmentVariable("MBP_SKY_REFERENCE"));
    if (!file.open(QIODevice::ReadOnly))
        return events;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine().trimmed()).split(u' ');
        const QDateTime japan =
            QDateTime::fromString(fields.last() + u'Z', Qt::ISODate).addSecs(9 * 3600);
        const int seconds = japan.time().msecsSinceStartOfDay() / 1000;
        const bool moon = fields.first() == QLatin1String("new_moon");
        events.append({japan.date(), seconds < 60 || seconds > 86400 - 60,
                       moon ? -1 : fields.value(1).toInt()});
    }
    return events;
}

// The month a principal term names: 雨水 (330°) the first ... 冬至 (270°) the eleventh.
int monthOfPrincipalTerm(int degrees)
{
    return (degrees + 30) % 360 / 30 + 1;
}

} // namespace

class TestAlmanac : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lunarNewYear_data();
    void lunarNewYear();
    void solarTerms2026_data();
    void solarTerms2026();
    void rokuyo_data();
    void rokuyo();
    void texts_data();
    void texts();
    void ambiguousYears_data();
    void ambiguousYears();
    void rulesHoldOverTwoCenturies();
    void nothingOutsideTheComputedYears_data();
    void nothingOutsideTheComputedYears();

private:
    Almanac m_almanac; // shared: its months are kept, as the calendar keeps them
};

void TestAlmanac::lunarNewYear_data()
{
    QTest::addColumn<QDate>("newYear");
    // clang-format off
    QTest::newRow("2020") << QDate(2020, 1, 25);
    QTest::newRow("2021") << QDate(2021, 2, 12);
    QTest::newRow("2022") << QDate(2022, 2, 1);
    QTest::newRow("2023") << QDate(2023, 1, 22);
    QTest::newRow("2024") << QDate(2024, 2, 10);
    QTest::newRow("2025") << QDate(2025, 1, 29);
    QTest::newRow("2026") << QDate(2026, 2, 17);
    // The new moons of 00:56 and 00:12 in Japan: a day later than in China.
    QTest::newRow("2027, new moon just after midnight") << QDate(2027, 2, 7);
    QTest::newRow("2028, new moon just after midnight") << QDate(2028, 1, 27);
    QTest::newRow("2029") << QDate(2029, 2, 13);
    QTest::newRow("2030") << QDate(2030, 2, 3);
    QTest::newRow("2031") << QDate(2031, 1, 23);
    QTest::newRow("2032") << QDate(2032, 2, 11);
    // clang-format on
}

void TestAlmanac::lunarNewYear()
{
    QFETCH(QDate, newYear);
    QCOMPARE(m_almanac.day(newYear).readings, QList<LunarDate>{lunar(1, 1)});
    const QList<LunarDate> eve = m_almanac.day(newYear.addDays(-1)).readings;
    QCOMPARE(eve.size(), 1);
    QCOMPARE(eve[0].month, 12);
    QVERIFY(eve[0].day == 29 || eve[0].day == 30);
}

void TestAlmanac::solarTerms2026_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("term");
    // clang-format off
    QTest::newRow("立春") << QDate(2026, 2, 4)   << "立春";
    QTest::newRow("春分") << QDate(2026, 3, 20)  << "春分";
    QTest::newRow("夏至") << QDate(2026, 6, 21)  << "夏至";
    QTest::newRow("秋分") << QDate(2026, 9, 23)  << "秋分";
    QTest::newRow("冬至") << QDate(2026, 12, 22) << "冬至";
    QTest::newRow("小寒") << QDate(2026, 1, 5)   << "小寒";
    QTest::newRow("大寒") << QDate(2026, 1, 20)  << "大寒";
    QTest::newRow("啓蟄") << QDate(2026, 3, 5)   << "啓蟄";
    QTest::newRow("立夏") << QDate(2026, 5, 5)   << "立夏";
    QTest::newRow("立秋") << QDate(2026, 8, 7)   << "立秋";
    QTest::newRow("立冬") << QDate(2026, 11, 7)  << "立冬";
    // clang-format on
}

void TestAlmanac::solarTerms2026()
{
    QFETCH(QDate, day);
    QFETCH(QString, term);
    QCOMPARE(m_almanac.day(day).solarTerm, term);
    // The term belongs to that one day.
    QCOMPARE(m_almanac.day(day.addDays(-1)).solarTerm, QString());
    QCOMPARE(m_almanac.day(day.addDays(1)).solarTerm, QString());
    QVERIFY(m_almanac.text(day).endsWith(u' ' + term));
}

void TestAlmanac::rokuyo_data()
{
    QTest::addColumn<LunarDate>("date");
    QTest::addColumn<QString>("name");
    // The first day of each month starts its month's place in the cycle.
    // clang-format off
    QTest::newRow("1月1日")   << lunar(1, 1)   << "先勝";
    QTest::newRow("2月1日")   << lunar(2, 1)   << "友引";
    QTest::newRow("3月1日")   << lunar(3, 1)   << "先負";
    QTest::newRow("4月1日")   << lunar(4, 1)   << "仏滅";
    QTest::newRow("5月1日")   << lunar(5, 1)   << "大安";
    QTest::newRow("6月1日")   << lunar(6, 1)   << "赤口";
    QTest::newRow("7月1日")   << lunar(7, 1)   << "先勝";
    QTest::newRow("12月1日")  << lunar(12, 1)  << "赤口";
    QTest::newRow("1月2日")   << lunar(1, 2)   << "友引";
    QTest::newRow("1月6日")   << lunar(1, 6)   << "赤口";
    QTest::newRow("12月30日") << lunar(12, 30) << "大安";
    QTest::newRow("閏7月1日 counts as 7月") << lunar(7, 1, true) << "先勝";
    // clang-format on
}

void TestAlmanac::rokuyo()
{
    QFETCH(LunarDate, date);
    QFETCH(QString, name);
    QCOMPARE(mbp::rokuyo(date), name);
}

void TestAlmanac::texts_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("lunar new year 2027")  << QDate(2027, 2, 7)   << "旧暦1月1日 先勝";
    QTest::newRow("Christmas Eve 2026")   << QDate(2026, 12, 24) << "旧暦11月16日 友引";
    QTest::newRow("solstice 2026")        << QDate(2026, 12, 22) << "旧暦11月14日 赤口 冬至";
    QTest::newRow("leap month 2025")      << QDate(2025, 7, 25)  << "旧暦閏6月1日 赤口";
    QTest::newRow("leap month and a term") << QDate(2025, 8, 7)  << "旧暦閏6月14日 先勝 立秋";
    QTest::newRow("two readings, 2033")   << QDate(2033, 8, 25)
        << "旧暦8月1日 友引 または 旧暦閏7月1日 先勝（定まらない）";
    QTest::newRow("two readings and a term") << QDate(2033, 9, 23)
        << "旧暦9月1日 先負 または 旧暦8月1日 友引（定まらない） 秋分";
    // clang-format on
}

void TestAlmanac::texts()
{
    QFETCH(QDate, day);
    QFETCH(QString, text);
    QCOMPARE(m_almanac.text(day), text);
}

// 2033: the month from 11-22 holds 小雪 and 冬至, the one from 2034-01-20 大寒 and 雨水, and
// three months hold none. Keeping 冬至 in the eleventh month gives 閏11月; making the first
// month without a principal term the leap month gives 閏7月. From 2034-01-20 both agree.
void TestAlmanac::ambiguousYears_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<LunarDate>>("readings");
    // clang-format off
    QTest::newRow("before: 7月")           << QDate(2033, 7, 26) << QList<LunarDate>{lunar(7, 1)};
    QTest::newRow("first month without")   << QDate(2033, 8, 25) << QList<LunarDate>{lunar(8, 1), lunar(7, 1, true)};
    QTest::newRow("solstice month")        << QDate(2033, 12, 21) << QList<LunarDate>{lunar(11, 30), lunar(10, 30)};
    QTest::newRow("閏11月 or 11月")        << QDate(2033, 12, 22) << QList<LunarDate>{lunar(11, 1, true), lunar(11, 1)};
    QTest::newRow("last undetermined day") << QDate(2034, 1, 19) << QList<LunarDate>{lunar(11, 29, true), lunar(11, 29)};
    QTest::newRow("agreed again: 12月")    << QDate(2034, 1, 20) << QList<LunarDate>{lunar(12, 1)};
    QTest::newRow("new year 2034")         << QDate(2034, 2, 19) << QList<LunarDate>{lunar(1, 1)};
    // clang-format on
}

void TestAlmanac::ambiguousYears()
{
    QFETCH(QDate, day);
    QFETCH(QList<LunarDate>, readings);
    QCOMPARE(m_almanac.day(day).readings, readings);
}

// Over every day of 1900 to 2100, with the months and principal terms of the second
// implementation: a month begins on the day of each new moon and on no other; the month that
// holds a solstice or an equinox carries its number (冬至 11, 春分 2, 夏至 5, 秋分 8), which
// the rules put first where a month holds two principal terms (1984-1985: 雨水 in 12月); a
// leap month holds no principal term and repeats the number before it, every other month
// follows the one before; a year from 1月1日 to the next has 12 months, or 13 with one leap
// month. Only 2033-2034 may give two readings.
void TestAlmanac::rulesHoldOverTwoCenturies()
{
    const QList<SkyEvent> events = readReference();
    if (events.isEmpty())
        QSKIP("MBP_SKY_REFERENCE names no file of sky_reference.py; run through ctest");
    QList<QDate> monthStarts, uncertain;
    QList<SkyEvent> principal;
    for (const SkyEvent &e : events) {
        if (e.nearMidnight)
            uncertain.append(e.japan);
        if (e.degrees < 0)
            monthStarts.append(e.japan);
        else if (e.degrees % 30 == 0)
            principal.append(e);
    }
    std::sort(principal.begin(), principal.end(),
              [](const SkyEvent &a, const SkyEvent &b) { return a.japan < b.japan; });

    qsizetype month = 0, term = 0;
    int undetermined = 0, monthsThisYear = -1, leapsThisYear = 0, years = 0;
    LunarDate before;
    for (QDate day(1900, 1, 1); day <= QDate(2100, 12, 31); day = day.addDays(1)) {
        while (month + 1 < monthStarts.size() && monthStarts[month + 1] <= day)
            ++month;
        if (day < monthStarts.first() || month + 1 >= monthStarts.size())
            continue;
        const QDate start = monthStarts[month], end = monthStarts[month + 1];
        const QString where = day.toString(Qt::ISODate);
        const QList<LunarDate> readings = m_almanac.day(day).readings;
        QVERIFY2(!readings.isEmpty(), qPrintable(where));
        const LunarDate date = readings.first();
        // An event within a minute of midnight may fall on either day, and its month with it.
        if (std::any_of(uncertain.cbegin(), uncertain.cend(),
                        [&](QDate u) { return u >= start.addDays(-1) && u <= end; })) {
            monthsThisYear = -1;
            before = {};
            continue;
        }
        QCOMPARE(date.day, int(start.daysTo(day)) + 1);
        if (date.day == 1) {
            if (date.month == 1 && !date.leap) {
                if (monthsThisYear > 0) {
                    QVERIFY2(monthsThisYear == 12 + leapsThisYear && leapsThisYear <= 1,
                             qPrintable(where));
                    ++years;
                }
                monthsThisYear = leapsThisYear = 0;
            }
            if (monthsThisYear >= 0) {
                ++monthsThisYear;
                leapsThisYear += date.leap;
            }
        }
        if (readings.size() > 1) {
            QVERIFY2(day >= QDate(2033, 8, 1) && day < QDate(2034, 2, 1), qPrintable(where));
            ++undetermined;
            before = {};
            continue;
        }
        while (term < principal.size() && principal[term].japan < start)
            ++term;
        int held = 0;
        for (qsizetype t = term; t < principal.size() && principal[t].japan < end; ++t) {
            ++held;
            if (principal[t].degrees % 90 == 0)
                QVERIFY2(!date.leap && date.month == monthOfPrincipalTerm(principal[t].degrees),
                         qPrintable(where));
        }
        if (date.leap)
            QVERIFY2(held == 0, qPrintable(where));
        if (date.day == 1 && before.month != 0) {
            if (date.leap)
                QVERIFY2(!before.leap && date.month == before.month, qPrintable(where));
            else
                QVERIFY2(date.month == before.month % 12 + 1, qPrintable(where));
        }
        before = date;
    }
    QVERIFY(undetermined > 0);
    QVERIFY2(years > 180, qPrintable(QString::number(years)));
    // Two minutes in a day: about one event in 700.
    QVERIFY(uncertain.size() < 25);
}

void TestAlmanac::nothingOutsideTheComputedYears_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("computed");
    // clang-format off
    QTest::newRow("last day before")  << QDate(1899, 12, 31) << false;
    QTest::newRow("first day")        << QDate(1900, 1, 1)   << true;
    QTest::newRow("last day")         << QDate(2100, 12, 31) << true;
    QTest::newRow("first day after")  << QDate(2101, 1, 1)   << false;
    QTest::newRow("invalid date")     << QDate()             << false;
    // clang-format on
}

void TestAlmanac::nothingOutsideTheComputedYears()
{
    QFETCH(QDate, day);
    QFETCH(bool, computed);
    QCOMPARE(m_almanac.day(day).readings.isEmpty(), !computed);
    QCOMPARE(m_almanac.text(day).isEmpty(), !computed);
}

QTEST_GUILESS_MAIN(TestAlmanac)
#include "tst_almanac.moc"
