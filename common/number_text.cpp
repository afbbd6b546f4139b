/*
 * Builds the number and date text used in titles. blankLed pads a number with a blank or its sign,
 * and displayedMonthText joins two such numbers with the year and month marks. numericValue reads
 * a leading decimal character by character, and weekdayName picks from a fixed seven-character
 * string.
 */
#include "number_text.h"

namespace mbp {

QString blankLed(int n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

double numericValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };

    // Only spaces are skipped. " -2.5x" reads as -2.5: the digits give 2, the fraction adds 0.5,
    // and reading stops at the x.
    while (i < n && text[i] == u' ')
        ++i;
    double sign = 1;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            sign = -1;
        ++i;
    }
    double value = 0;
    for (; isDigit(i); ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    if (i < n && text[i] == u'.') {
        double scale = 0.1;
        for (++i; isDigit(i); ++i, scale /= 10)
            value += (text[i].unicode() - u'0') * scale;
    }
    return sign * value;
}

QString displayedMonthText(int y, int m)
{
    return blankLed(y) + QStringLiteral("年") + blankLed(m) + QStringLiteral("月");
}

QChar weekdayName(int dayOfWeek)
{
    static const char16_t weekdays[] = u"月火水木金土日";
    // dayOfWeek must lie in 1..7, and 1 picks the first character.
    return QChar(weekdays[dayOfWeek - 1]);
}

} // namespace mbp
