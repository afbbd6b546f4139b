/*
 * Tests msecsToDayTurnCheck, the wait from a given instant until one second past the next midnight
 * in that instant's own time zone. The zoned rows cover a fixed offset, UTC, Berlin's spring and
 * autumn clock changes, and São Paulo's summer time, which began at midnight. The local-time rows
 * set TZ before they build a local QDateTime, and cleanup clears TZ after each row.
 */
#include "day_turn.h"

#include <QTest>
#include <QTimeZone>

using namespace mbp;

namespace {
constexpr qint64 second = 1000;
constexpr qint64 hour = 3600 * second;
} // namespace

class TestDayTurn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitForTheNextDay_data();
    void waitForTheNextDay();
    void waitForTheNextLocalDay_data();
    void waitForTheNextLocalDay();
    void cleanup();
};

void TestDayTurn::waitForTheNextDay_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("wait");

    // This is a fixed +9 hour offset rather than a named zone, so it needs no zone database entry.
    const QTimeZone tokyo(9 * 3600); // no summer time
    const QTimeZone berlin("Europe/Berlin");
    // Brazil's summer time began at midnight: 4 November 2018 started at one o'clock.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // Both named zones must be known to the system. Otherwise the rows below would build invalid
    // times.
    QVERIFY(berlin.isValid() && saoPaulo.isValid());

    // clang-format off
    QTest::newRow("noon: half a day and a second")
        << QDateTime(QDate(2005, 7, 12), QTime(12, 0), tokyo)          << 12 * hour + second;
    // From 23:59:59 it is one second to midnight and one more past it, so the wait is 2 seconds.
    QTest::newRow("a second before midnight")
        << QDateTime(QDate(2005, 7, 12), QTime(23, 59, 59), tokyo)     << 2 * second;
    // From 23:59:59.999 it is 1 ms to midnight, plus the 1000 ms margin, giving 1001 ms.
    QTest::newRow("on the last millisecond")
        << QDateTime(QDate(2005, 12, 31), QTime(23, 59, 59, 999), tokyo) << second + 1;
    QTest::newRow("just after midnight: the whole day")
        << QDateTime(QDate(2005, 7, 12), QTime(0, 0), tokyo)           << 24 * hour + second;
    // 20:00 in UTC waits for UTC's own midnight, 4 hours away.
    QTest::newRow("midnight of the zone given, not of UTC")
        << QDateTime(QDate(2005, 7, 12), QTime(20, 0), QTimeZone::utc()) << 4 * hour + second;
    QTest::newRow("the night the clocks go on")
        << QDateTime(QDate(2005, 3, 26), QTime(12, 0), berlin)         << 12 * hour + second;
    // That Berlin day lost an hour, so from its midnight the next one is only 23 hours away.
    QTest::newRow("over the day the clocks go on")
        << QDateTime(QDate(2005, 3, 27), QTime(0, 0), berlin)          << 23 * hour + second;
    // The autumn day has 25 hours, yet the expected wait is exactly 25 hours with no added second.
    QTest::newRow("over the day the clocks go back: at most 25 hours")
        << QDateTime(QDate(2005, 10, 30), QTime(0, 0), berlin)         << 25 * hour;
    // The day after this one began at 01:00, but that is still 24 real hours after this midnight.
    QTest::newRow("the day before midnight is skipped")
        << QDateTime(QDate(2018, 11, 3), QTime(0, 0), saoPaulo)        << 24 * hour + second;
    QTest::newRow("next day begins at one o'clock")
        << QDateTime(QDate(2018, 11, 3), QTime(23, 0), saoPaulo)       << hour + second;
    // clang-format on
}

void TestDayTurn::waitForTheNextDay()
{
    QFETCH(QDateTime, now);
    QFETCH(qint64, wait);
    QVERIFY(now.isValid());
    QCOMPARE(msecsToDayTurnCheck(now), wait);
}

// The calendar's clock gives local time, converted by the C library rather than by a zone.
void TestDayTurn::waitForTheNextLocalDay_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<qint64>("wait");

    // clang-format off
    QTest::newRow("noon")
        << QByteArray("Asia/Tokyo") << QDateTime(QDate(2005, 7, 12), QTime(12, 0)) << 12 * hour + second;
    QTest::newRow("over the day the clocks go on")
        << QByteArray("Europe/Berlin") << QDateTime(QDate(2005, 3, 27), QTime(0, 0)) << 23 * hour + second;
    QTest::newRow("next day begins at one o'clock")
        << QByteArray("America/Sao_Paulo") << QDateTime(QDate(2018, 11, 3), QTime(23, 0)) << hour + second;
    // clang-format on
}

void TestDayTurn::waitForTheNextLocalDay()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, now);
    QFETCH(qint64, wait);
    // TZ must be set before the QDateTime is built so that its local-time conversion uses this
    // zone.
    qputenv("TZ", zone);
    const QDateTime local(now.date(), now.time()); // made after TZ is set
    QVERIFY(local.isValid());
    // The value must be in local time rather than carry a zone, so that the C library's conversion
    // is what gets tested.
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    QCOMPARE(msecsToDayTurnCheck(local), wait);
}

void TestDayTurn::cleanup()
{
    // TZ is removed after each row so that a zone set in one row cannot affect the rows or tests
    // that follow.
    qunsetenv("TZ");
}

QTEST_APPLESS_MAIN(TestDayTurn)
#include "tst_day_turn.moc"
