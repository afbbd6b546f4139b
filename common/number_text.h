#pragma once

#include <QString>
#include <QStringView>

namespace mbp {

// A whole number with one blank in front, or its minus sign when negative: " 2005", "-3".
// The month title and the memo file names are built from it.
QString blankLed(int n);

// The decimal number a text begins with after leading blanks (sign, digits, fraction), or 0
// when it begins with no number.
double numericValue(QStringView text);

// " 2005年 7月": the month as the calendar's title shows it, and the head of a day memo's
// title and file name.
QString displayedMonthText(int y, int m);

// "月" for Monday to "日" for Sunday: a day's weekday as the calendar's header names it, for
// QDate::dayOfWeek() (1 to 7).
QChar weekdayName(int dayOfWeek);

} // namespace mbp
