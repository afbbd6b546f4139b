#pragma once

#include <QMap>
#include <QString>

namespace mbp {

// The first line of every day memo of month m of year y that holds text, by day: what the
// calendar shows of a day's memo without opening it.
//
// One listing of the working directory finds the month's memo files; anything by such a name
// that is not a regular file (a directory, a FIFO) is left unopened. Of each file only the
// first few hundred bytes are read, so a big memo costs no more than a small one. The line is
// the first one that holds more than blanks, trimmed; a line longer than what was read comes
// back cut, never ending in half a character. Memos that are empty or only blank are left out.
QMap<int, QString> memoFirstLines(int y, int m);

} // namespace mbp
