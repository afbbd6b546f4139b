#pragma once

#include <QString>

namespace mbp {

// How much of a memo's first line a day's tooltip shows, "…" included.
inline constexpr qsizetype MemoTipLength = 30;

// A day's tooltip: the holiday's name, then on a line of its own the memo's first line, cut
// to MemoTipLength characters, then on a line of its own how many other versions of the memo
// there are (「別の版 N 件」). Any of them may be missing.
QString dayTooltip(const QString &holiday, const QString &memoFirstLine, int otherVersions = 0);

// What a screen reader says for a day cell: the whole date ("7月18日"), not a bare number,
// and the holiday's name after it. A cell showing no day says nothing but the holiday.
QString spokenDayName(int m, const QString &dayText, const QString &holiday);

// The day a cell stands for, by the numeric value of its text: 1 to 31, or 0 where the cell
// shows no day.
int dayOfCell(const QString &cellText);

} // namespace mbp
