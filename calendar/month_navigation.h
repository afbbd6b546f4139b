#pragma once

#include "displayed_month.h"

#include <QDate>

#include <optional>

namespace mbp {

// The month years and months away from shown (months is -1, 0 or +1; a month step crosses the
// year). Years outside 100..9999 cannot be read back from the title by position, so there is
// no step past either end: nullopt.
std::optional<YearMonth> step(YearMonth shown, int years, int months);

// The month a redraw shows. Where shown was today's month at the last draw (drawnOn) and today
// has since moved to another month, the new current month, as the N button would; a month the
// user went to stays.
YearMonth monthToRedraw(YearMonth shown, QDate drawnOn, QDate today);

} // namespace mbp
