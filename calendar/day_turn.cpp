#include "day_turn.h"

#include <QTimeZone>

#include <algorithm>

namespace mbp {

qint64 msecsToDayTurnCheck(const QDateTime &now)
{
    // Where summer time begins at midnight the day starts at one o'clock: the first moment
    // that exists, not an invalid midnight that would have the check spin all day before.
    const QDateTime midnight = now.date().addDays(1).startOfDay(now.timeZone());
    return std::min<qint64>(now.msecsTo(midnight) + 1000, 25 * 3600 * 1000);
}

} // namespace mbp
