#pragma once

#include "number_text.h"

#include <QString>
#include <QStringView>

namespace mbp {

// displayedMonthText (" 2005年 7月", from number_text.h) is the window title and the text the
// month buttons read the month back from.

struct YearMonth {
    int y;
    int m;
    friend bool operator==(const YearMonth &, const YearMonth &) = default;
};

// Reads a displayed-month text back by position: the year from its first five characters,
// the month from the three characters from the seventh. This holds for years 100 to 9999.
YearMonth readDisplayedMonth(QStringView text);

} // namespace mbp
