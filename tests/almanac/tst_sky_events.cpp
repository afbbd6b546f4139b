// The new moons and the sun's 15-degree steps from 1900 to 2100 against PyEphem's
// (sky_reference.py writes them; CTest runs it first and passes the file in
// MBP_SKY_REFERENCE), and the instants a Japanese almanac hangs on, from published tables.
#include "sky_events.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <cmath>

using namespace mbp;

namespace {

constexpr double SecondsPerDay = 86400;

double julianDayOf(const QDateTime &utc)
{
    return 2440587.5 + double(utc.toMSecsSinceEpoch()) / 1000 / SecondsPerDay;
}

QDateTime utcOf(const QString &text)
{
    return QDateTime::fromString(text + u'Z', Qt::ISODate);
}

// Seconds from the instant to the nearest midnight in Japan.
double secondsFromJapanMidnight(double instant)
{
    const double days = instant + 0.5 + 9.0 / 24;
    return std::fabs(days - std::round(days)) * SecondsPerDay;
}

struct Deviation {
    double worst = 0; // seconds
    QString where;
    void note(double seconds, const QString &event)
    {
        if (std::fabs(seconds) > std::fabs(worst)) {
            worst = seconds;
            where = event;
        }
    }
};

} // namespace

class TestSkyEvents : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void agreesWithSecondImplementation();
    void japanDates_data();
    void japanDates();
};

// Both libraries reckon the same physics with different series and different predictions of
// the earth's rotation (ΔT): up to 35 seconds apart by 2100. A day may differ only where
// the instant falls that close to midnight in Japan.
void TestSkyEvents::agreesWithSecondImplementation()
{
    constexpr double Tolerance = 45; // seconds
    const QString path = qEnvironmentVariable("MBP_SKY_REFERENCE");
    if (path.isEmpty())
        QSKIP("MBP_SKY_REFERENCE names no file of sky_reference.py; run through ctest");
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));

    Deviation moons, suns;
    int moonCount = 0, sunCount = 0, previousMoon = 0;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromLatin1(file.readLine().trimmed()).split(u' ');
        const bool isMoon = fields.value(0) == QLatin1String("new_moon");
        const QDateTime when = utcOf(fields.last());
        QVERIFY2(when.isValid(), qPrintable(fields.join(u' ')));
        const double reference = julianDayOf(when);
        double mine = 0;
        if (isMoon) {
            const int n = newMoonNumberNear(reference + 1);
            if (moonCount > 0)
                QCOMPARE(n, previousMoon + 1);
            previousMoon = n;
            mine = newMoon(n);
            ++moonCount;
        } else {
            mine = sunReaches(fields.value(1).toDouble(), when.date().year());
            ++sunCount;
        }
        const double seconds = (mine - reference) * SecondsPerDay;
        const QString event = fields.join(u' ');
        (isMoon ? moons : suns).note(seconds, event);
        QVERIFY2(std::fabs(seconds) < Tolerance,
                 qPrintable(QStringLiteral("%1: %2 s apart").arg(event).arg(seconds)));
        if (secondsFromJapanMidnight(reference) > Tolerance)
            QVERIFY2(japanDate(mine) == japanDate(reference), qPrintable(event));
    }
    // 201 years: 2486 or so lunations, 24 steps a year.
    QVERIFY(moonCount > 2480);
    QCOMPARE(sunCount, 201 * 24);
    qInfo("worst new moon: %.1f s (%s); worst solar term: %.1f s (%s)", moons.worst,
          qPrintable(moons.where), suns.worst, qPrintable(suns.where));
}

void TestSkyEvents::japanDates_data()
{
    QTest::addColumn<double>("instant");
    QTest::addColumn<QDate>("japan");
    const auto at = [](const char *utc) { return julianDayOf(utcOf(QString::fromLatin1(utc))); };
    // clang-format off
    QTest::newRow("15:00 UTC is midnight in Japan")    << at("2026-01-01T15:00:00") << QDate(2026, 1, 2);
    QTest::newRow("a second before midnight in Japan") << at("2026-01-01T14:59:59") << QDate(2026, 1, 1);
    QTest::newRow("UTC midnight is 9:00 in Japan")     << at("2026-01-01T00:00:00") << QDate(2026, 1, 1);
    // clang-format on
}

void TestSkyEvents::japanDates()
{
    QFETCH(double, instant);
    QFETCH(QDate, japan);
    QCOMPARE(japanDate(instant), japan);
}

QTEST_GUILESS_MAIN(TestSkyEvents)
#include "tst_sky_events.moc"
