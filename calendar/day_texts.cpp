#include "day_texts.h"

namespace mbp {

QString dayTooltip(const QString &holiday, const QString &memoFirstLine)
{
    QString tip = holiday;
    if (!memoFirstLine.isEmpty()) {
        if (!tip.isEmpty())
            tip += u'\n';
        tip += memoFirstLine.size() > MemoTipLength
                   ? memoFirstLine.left(MemoTipLength - 1) + u'…'
                   : memoFirstLine;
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

} // namespace mbp
