#pragma once

#include <QDateTime>

namespace mbp {

// How long from now until a look at the clock just after the next day begins in now's time
// zone (at midnight, or where midnight is skipped, at the first moment of the day), in
// milliseconds: a second past it, since a very coarse timer may go off up to half a second
// early. At most the 25 hours of the longest day.
qint64 msecsToDayTurnCheck(const QDateTime &now);

} // namespace mbp
