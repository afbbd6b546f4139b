#include "day_turn.h"

#include <QTimer>

#include <chrono>

#include <QTimeZone>

#include <algorithm>

namespace mbp {

qint64 msecsToDayTurnCheck(const QDateTime &now)
{
    // Where summer time begins at midnight the day starts at one o'clock: the first moment
    // that exists, not an invalid midnight that would have the check spin all day before.
    // The clock gives local time, which the C library converts; only a time that comes with a
    // zone of its own needs Qt's zone database, whose reading of the zone's whole history
    // would cost every start some 130 KB.
    const QDate nextDay = now.date().addDays(1);
    QDateTime midnight;
    switch (now.timeSpec()) {
    case Qt::TimeZone:
        midnight = nextDay.startOfDay(now.timeZone());
        break;
    case Qt::OffsetFromUTC:
        midnight = nextDay.startOfDay(Qt::OffsetFromUTC, now.offsetFromUtc());
        break;
    default:
        midnight = nextDay.startOfDay(now.timeSpec());
    }
    return std::min<qint64>(now.msecsTo(midnight) + 1000, 25 * 3600 * 1000);
}

DayTurnWatch::DayTurnWatch(WallClock now, QObject *parent)
    : QObject(parent), m_now(std::move(now)), m_minute(new QTimer(this)),
      m_midnight(new QTimer(this))
{
    // A look at the clock costs next to nothing, and a minute late is soon enough.
    m_minute->setObjectName(QStringLiteral("todayCheck"));
    m_minute->setTimerType(Qt::VeryCoarseTimer);
    m_minute->setInterval(std::chrono::minutes(1));
    m_midnight->setObjectName(QStringLiteral("midnightCheck"));
    m_midnight->setTimerType(Qt::VeryCoarseTimer);
    m_midnight->setSingleShot(true);
    const auto look = [this] {
        armMidnightLook();
        Q_EMIT timeToLook();
    };
    connect(m_minute, &QTimer::timeout, this, look);
    connect(m_midnight, &QTimer::timeout, this, look);
}

void DayTurnWatch::start()
{
    m_minute->start();
    armMidnightLook();
}

void DayTurnWatch::armMidnightLook()
{
    m_midnight->start(std::chrono::milliseconds(msecsToDayTurnCheck(m_now())));
}

} // namespace mbp
