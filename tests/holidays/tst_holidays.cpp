#include "calendar_math.h"
#include "holidays.h"
#include "month_grid.h"

#include <QDate>
#include <QTest>

#include <vector>

using namespace mbp;

namespace {

const QDate farAway;

// Every holiday of a year as the calendar shows it, read back from the twelve drawn months:
// "MM-DD name", in date order. A named day must be red and every other day must keep the
// colour of its weekday; the first cell that breaks this is named in fault.
QMap<QDate, QString> shownHolidays(int y, QString *fault)
{
    QMap<QDate, QString> marks;
    for (int m = 1; m <= 12; ++m) {
        const MonthGrid grid = calender(y, m, farAway);
        for (int n = 1; n <= MonthGrid::CellCount; ++n) {
            const DayCell &cell = grid.cell(n);
            if (cell.text.isEmpty()) {
                if (!cell.tooltip.isEmpty() && fault->isEmpty())
                    *fault = QStringLiteral("%1-%2 cell %3: a name on an empty cell")
                                 .arg(y)
                                 .arg(m)
                                 .arg(n);
                continue;
            }
            const QDate date(y, m, cell.text.toInt());
            const int weekday = date.dayOfWeek();
            const CellColour expected = !cell.tooltip.isEmpty()   ? CellColour::Red
                                        : weekday == Qt::Saturday ? CellColour::Blue
                                        : weekday == Qt::Sunday   ? CellColour::Red
                                                                  : CellColour::Black;
            if (cell.colour != expected && fault->isEmpty())
                *fault = date.toString(Qt::ISODate) + QStringLiteral(": wrong colour");
            if (!cell.tooltip.isEmpty())
                marks.insert(date, cell.tooltip);
        }
    }
    return marks;
}

QString listed(const QMap<QDate, QString> &marks)
{
    QStringList entries;
    for (auto it = marks.cbegin(); it != marks.cend(); ++it)
        entries.append(it.key().toString(QStringLiteral("MM-dd ")) + it.value());
    return entries.join(QStringLiteral("; "));
}

// The holidays of the 2005 amendment, worked out on dates. Kept apart from the calendar's own
// layouts on purpose: weekdays come from QDate, the equinox from the written constants in exact
// decimal arithmetic, the substitute and citizens' holidays from the law's wording.
namespace law {

const QString substitute = QStringLiteral("振替休日");
const QString citizens = QStringLiteral("国民の休日");

// Leap years among the years 1 to y.
int leapYearsUpTo(int y)
{
    return y / 4 - y / 100 + y / 400;
}

// The equinox day: a base day of 2000 drifting 0.2421904 day a year and pulled back a day for
// every 29 February between 2000 and y. Counted in tenths of a microday so that no rounding
// enters; years 100 to 9999 never land exactly on a whole day.
int equinoxDay(int y, qint64 baseInTenMillionths)
{
    const qint64 unit = 10'000'000;
    const qint64 t = baseInTenMillionths + 2'421'904LL * (y - 2000) -
                     unit * (leapYearsUpTo(y) - leapYearsUpTo(2000));
    return int(t >= 0 ? t / unit : -((-t + unit - 1) / unit));
}

QDate nthMonday(int y, int m, int n)
{
    const QDate first(y, m, 1);
    return first.addDays((8 - first.dayOfWeek()) % 7 + 7 * (n - 1));
}

QMap<QDate, QString> holidays(int y)
{
    QMap<QDate, QString> national;
    national.insert(QDate(y, 1, 1), QStringLiteral("元日"));
    national.insert(nthMonday(y, 1, 2), QStringLiteral("成人の日"));
    national.insert(QDate(y, 2, 11), QStringLiteral("建国記念日"));
    // The calendar's layouts hold the equinox on 19 to 21 March and 21 to 24 September only;
    // an equinox outside them is shown as no holiday.
    const int vernalDay = equinoxDay(y, 206'911'500);
    if (vernalDay >= 19 && vernalDay <= 21)
        national.insert(QDate(y, 3, vernalDay), QStringLiteral("春分の日"));
    national.insert(QDate(y, 4, 29), QStringLiteral("昭和の日"));
    national.insert(QDate(y, 5, 3), QStringLiteral("憲法記念日"));
    national.insert(QDate(y, 5, 4), QStringLiteral("みどりの日"));
    national.insert(QDate(y, 5, 5), QStringLiteral("こどもの日"));
    national.insert(nthMonday(y, 7, 3), QStringLiteral("海の日"));
    national.insert(nthMonday(y, 9, 3), QStringLiteral("敬老の日"));
    const int autumnalDay = equinoxDay(y, 231'026'000);
    if (autumnalDay >= 21 && autumnalDay <= 24) {
        const QDate day(y, 9, autumnalDay);
        national.insert(day, day == nthMonday(y, 9, 3) ? QStringLiteral("秋分の日&敬老の日")
                                                       : QStringLiteral("秋分の日"));
    }
    national.insert(nthMonday(y, 10, 2), QStringLiteral("体育の日"));
    national.insert(QDate(y, 11, 3), QStringLiteral("文化の日"));
    national.insert(QDate(y, 11, 23), QStringLiteral("勤労感謝の日"));
    national.insert(QDate(y, 12, 23), QStringLiteral("天皇誕生日"));

    QMap<QDate, QString> all = national;
    // A holiday on a Sunday, and the one day that carries two holidays, give the next day that
    // is no holiday as a substitute.
    for (auto it = national.cbegin(); it != national.cend(); ++it) {
        if (it.key().dayOfWeek() != Qt::Sunday && !it.value().contains(u'&'))
            continue;
        QDate next = it.key().addDays(1);
        while (national.contains(next))
            next = next.addDays(1);
        all.insert(next, substitute);
    }
    // A day that is no holiday between two holidays is a citizens' holiday.
    for (auto it = national.cbegin(); it != national.cend(); ++it) {
        const QDate between = it.key().addDays(1);
        if (!all.contains(between) && national.contains(it.key().addDays(2)))
            all.insert(between, citizens);
    }
    return all;
}

} // namespace law

} // namespace

class TestHolidays : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void years_data();
    void years();
    void everyYearFollowsTheLaw();
    void joinedHolidaysOnEveryDate();
};

// Whole years of holidays written out from the rules, from the first year shown to the last.
void TestHolidays::years_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<QString>("holidays");

    struct Year {
        int y;
        const char *why;
        const char *holidays;
    };
    // clang-format off
    const Year table[] = {
    {100, "the first year shown; 21 March on a Sunday",
     "01-01 元日; 01-11 成人の日; 02-11 建国記念日; 03-21 春分の日; 03-22 振替休日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-19 海の日; 09-20 敬老の日; 09-23 秋分の日; 10-11 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {102, "1 January and 24 September on a Sunday; no 春分の日 on 22 March",
     "01-01 元日; 01-02 振替休日; 01-09 成人の日; 02-11 建国記念日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-17 海の日; 09-18 敬老の日; 09-24 秋分の日; 09-25 振替休日; 10-09 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {303, "no 秋分の日: the equinox falls on 25 September",
     "01-01 元日; 01-12 成人の日; 02-11 建国記念日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-20 海の日; 09-21 敬老の日; 10-12 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {1903, "no 春分の日: the equinox falls on 22 March",
     "01-01 元日; 01-12 成人の日; 02-11 建国記念日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-20 海の日; 09-21 敬老の日; 09-24 秋分の日; 10-12 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2005, "20 March on a Sunday",
     "01-01 元日; 01-10 成人の日; 02-11 建国記念日; 03-20 春分の日; 03-21 振替休日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-18 海の日; 09-19 敬老の日; 09-23 秋分の日; 10-10 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2006, "1 January on a Sunday",
     "01-01 元日; 01-02 振替休日; 01-09 成人の日; 02-11 建国記念日; 03-21 春分の日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-17 海の日; 09-18 敬老の日; 09-23 秋分の日; 10-09 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2007, "23 December on a Sunday",
     "01-01 元日; 01-08 成人の日; 02-11 建国記念日; 02-12 振替休日; 03-21 春分の日; 04-29 昭和の日; 04-30 振替休日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-16 海の日; 09-17 敬老の日; 09-23 秋分の日; 09-24 振替休日; 10-08 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日; 12-24 振替休日"},
    {2009, "3 May on a Sunday; a citizens' holiday in September",
     "01-01 元日; 01-12 成人の日; 02-11 建国記念日; 03-20 春分の日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-20 海の日; 09-21 敬老の日; 09-22 国民の休日; 09-23 秋分の日; 10-12 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2010, "21 March on a Sunday",
     "01-01 元日; 01-11 成人の日; 02-11 建国記念日; 03-21 春分の日; 03-22 振替休日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-19 海の日; 09-20 敬老の日; 09-23 秋分の日; 10-11 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2019, "5 May on a Sunday",
     "01-01 元日; 01-14 成人の日; 02-11 建国記念日; 03-21 春分の日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-15 海の日; 09-16 敬老の日; 09-23 秋分の日; 10-14 体育の日; 11-03 文化の日; 11-04 振替休日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2026, "a citizens' holiday on 22 September",
     "01-01 元日; 01-12 成人の日; 02-11 建国記念日; 03-20 春分の日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-20 海の日; 09-21 敬老の日; 09-22 国民の休日; 09-23 秋分の日; 10-12 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {2484, "19 March on a Sunday",
     "01-01 元日; 01-10 成人の日; 02-11 建国記念日; 03-19 春分の日; 03-20 振替休日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-17 海の日; 09-18 敬老の日; 09-22 秋分の日; 10-09 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {4072, "a citizens' holiday on 20 September",
     "01-01 元日; 01-11 成人の日; 02-11 建国記念日; 03-19 春分の日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-18 海の日; 09-19 敬老の日; 09-20 国民の休日; 09-21 秋分の日; 10-10 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {4076, "秋分の日 and 敬老の日 on one Monday",
     "01-01 元日; 01-13 成人の日; 02-11 建国記念日; 03-19 春分の日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-20 海の日; 09-21 秋分の日&敬老の日; 09-22 振替休日; 10-12 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    {8492, "no 春分の日: the equinox falls on 17 March",
     "01-01 元日; 01-14 成人の日; 02-11 建国記念日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 05-06 振替休日; 07-21 海の日; 09-15 敬老の日; 10-13 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 11-24 振替休日; 12-23 天皇誕生日"},
    {9696, "no 秋分の日: the equinox falls on 19 September",
     "01-01 元日; 01-02 振替休日; 01-09 成人の日; 02-11 建国記念日; 04-29 昭和の日; 04-30 振替休日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-16 海の日; 09-17 敬老の日; 10-08 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日; 12-24 振替休日"},
    {9999, "the last year shown",
     "01-01 元日; 01-11 成人の日; 02-11 建国記念日; 04-29 昭和の日; 05-03 憲法記念日; 05-04 みどりの日; 05-05 こどもの日; 07-19 海の日; 09-20 敬老の日; 09-21 秋分の日; 10-11 体育の日; 11-03 文化の日; 11-23 勤労感謝の日; 12-23 天皇誕生日"},
    };
    // clang-format on
    for (const Year &row : table)
        QTest::newRow(
            qPrintable(QStringLiteral("%1: %2").arg(row.y).arg(QString::fromUtf8(row.why))))
            << row.y << QString::fromUtf8(row.holidays);
}

void TestHolidays::years()
{
    QFETCH(int, y);
    QFETCH(QString, holidays);
    QString fault;
    const QString shown = listed(shownHolidays(y, &fault));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(shown, holidays);
}

// Every year from 100 to 9999 shows the holidays the law gives, on the right days.
void TestHolidays::everyYearFollowsTheLaw()
{
    for (int y = 100; y <= 9999; ++y) {
        QString fault;
        const QMap<QDate, QString> shown = shownHolidays(y, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QMap<QDate, QString> expected = law::holidays(y);
        if (shown != expected)
            QCOMPARE(QStringLiteral("%1: ").arg(y) + listed(shown),
                     QStringLiteral("%1: ").arg(y) + listed(expected));
    }
}

// The two rules that join holidays, checked on every date of years 100 to 9999 as the calendar
// shows them, across month and year ends: a holiday on a Sunday makes the next day that is no
// holiday a holiday, a day between two holidays is a holiday; and neither mark appears without
// its cause.
void TestHolidays::joinedHolidaysOnEveryDate()
{
    // What each date of the span shows, by Julian day from the first.
    enum Kind : char { Workday, National, NationalTwice, Substitute, Citizens };
    const qint64 first = QDate(100, 1, 1).toJulianDay();
    const qint64 last = QDate(9999, 12, 31).toJulianDay();
    std::vector<Kind> shown(size_t(last - first + 1), Workday);
    for (int y = 100; y <= 9999; ++y) {
        QString fault;
        const QMap<QDate, QString> marks = shownHolidays(y, &fault);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
            const Kind kind = it.value() == law::substitute ? Substitute
                              : it.value() == law::citizens ? Citizens
                              : it.value().contains(u'&')   ? NationalTwice
                                                            : National;
            shown[size_t(it.key().toJulianDay() - first)] = kind;
        }
    }
    auto kindOf = [&](qint64 day) {
        return day < first || day > last ? Workday : shown[size_t(day - first)];
    };
    auto isNational = [&](qint64 day) {
        return kindOf(day) == National || kindOf(day) == NationalTwice;
    };
    auto givesSubstitute = [&](qint64 day) {
        return kindOf(day) == NationalTwice ||
               (kindOf(day) == National && QDate::fromJulianDay(day).dayOfWeek() == Qt::Sunday);
    };
    int substitutes = 0;
    int citizensDays = 0;
    for (qint64 day = first + 1; day < last; ++day) {
        const auto where = [day] { return QDate::fromJulianDay(day).toString(Qt::ISODate); };
        if (givesSubstitute(day)) {
            qint64 next = day + 1;
            while (isNational(next))
                ++next;
            if (kindOf(next) != Substitute)
                QFAIL(qPrintable(
                    where() +
                    QStringLiteral(
                        ": no substitute after this holiday on a Sunday or of two names")));
        }
        if (!isNational(day) && isNational(day - 1) && isNational(day + 1) &&
            kindOf(day) != Citizens)
            QFAIL(
                qPrintable(where() + QStringLiteral(": a day between two holidays is no holiday")));
        if (kindOf(day) == Substitute) {
            ++substitutes;
            qint64 cause = day - 1;
            while (isNational(cause) && !givesSubstitute(cause))
                --cause;
            if (!givesSubstitute(cause))
                QFAIL(qPrintable(
                    where() + QStringLiteral(
                                  ": a substitute without a holiday on a Sunday or of two names")));
        }
        if (kindOf(day) == Citizens) {
            ++citizensDays;
            if (!isNational(day - 1) || !isNational(day + 1))
                QFAIL(
                    qPrintable(where() + QStringLiteral(": a citizens' holiday not between two")));
        }
    }
    // Both rules really came into play over the span.
    QVERIFY(substitutes > 1000);
    QVERIFY(citizensDays > 1000);
}

QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
