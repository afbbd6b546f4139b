/*
 * Parses a displayed-month text by fixed positions and rounds each numeric value down to a whole
 * number.
 */
#include "displayed_month.h"

#include <cmath>

namespace mbp {

YearMonth readDisplayedMonth(QStringView text)
{
    auto whole = [](double v) { return static_cast<int>(std::floor(v)); };
    return {whole(numericValue(text.left(5))), whole(numericValue(text.mid(6, 3)))};
}

} // namespace mbp
