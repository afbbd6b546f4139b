#include "displayed_month.h"

#include <cmath>

namespace mbp {

QString displayedMonthText(int y, int m)
{
    return blankLed(y) + QStringLiteral("年") + blankLed(m) + QStringLiteral("月");
}

YearMonth readDisplayedMonth(QStringView text)
{
    auto whole = [](double v) { return static_cast<int>(std::floor(v)); };
    return {whole(numericValue(text.left(5))), whole(numericValue(text.mid(6, 3)))};
}

} // namespace mbp
