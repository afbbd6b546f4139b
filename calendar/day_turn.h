#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class QTimer;

namespace mbp {

// How long from now until a look at the clock just after the next day begins in now's time
// zone (at midnight, or where midnight is skipped, at the first moment of the day), in
// milliseconds: a second past it, since a very coarse timer may go off up to half a second
// early. At most the 25 hours of the longest day.
qint64 msecsToDayTurnCheck(const QDateTime &now);

// Tells when to look whether the day has turned: once a minute, and a second after each
// midnight by now's clock. The minute catches what the midnight look misses: its timer does not
// run while the machine sleeps, and a clock moved by hand or another time zone moves midnight.
// The look itself is the caller's: the clock it draws by only tells the day.
class DayTurnWatch : public QObject {
    Q_OBJECT
public:
    using WallClock = std::function<QDateTime()>;

    explicit DayTurnWatch(WallClock now, QObject *parent = nullptr);

    void start();

Q_SIGNALS:
    void timeToLook();

private:
    void armMidnightLook();

    WallClock m_now;
    QTimer *m_minute;
    QTimer *m_midnight;
};

} // namespace mbp
