/*
 * Builds the texts behind a day cell. The tooltip joins the holiday, the memo's first line and a
 * count of versions, with a newline only between parts that are present. The spoken name is for
 * screen readers, and a day number is read back from a cell's text.
 */
#include "day_texts.h"

#include "number_text.h"

#include <cmath>

namespace mbp {

QString dayTooltip(const QString &holiday, const QString &memoFirstLine, int otherVersions)
{
    QString tip = holiday;
    if (!memoFirstLine.isEmpty()) {
        if (!tip.isEmpty())
            tip += u'\n';
        // With MemoTipLength at 30, a line of 31 characters keeps 29 of them plus "…", so the
        // shown line is 30 long.
        tip += memoFirstLine.size() > MemoTipLength
                   ? memoFirstLine.left(MemoTipLength - 1) + u'…'
                   : memoFirstLine;
    }
    if (otherVersions > 0) {
        if (!tip.isEmpty())
            tip += u'\n';
        tip += QStringLiteral("別の版 %1 件").arg(otherVersions);
    }
    return tip;
}

QString spokenDayName(int m, const QString &dayText, const QString &holiday)
{
    QString spoken;
    if (!dayText.isEmpty())
        spoken = QStringLiteral("%1月%2日").arg(m).arg(dayText);
    if (!holiday.isEmpty())
        spoken += u' ' + holiday;
    return spoken;
}

int dayOfCell(const QString &cellText)
{
    const double d = std::floor(numericValue(cellText));
    return d < 1 ? 0 : int(d);
}

} // namespace mbp
