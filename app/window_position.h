#pragma once

#include <QPoint>
#include <QString>

namespace mbp {

// The calendar window's outer position in 1/1440 inch, as "mossbirchpad.ini" keeps it.

// Left and top from the file, each cut down to the whole number below it. A missing or
// unreadable file, or a field that holds no number, gives 0 for that coordinate.
QPoint readWindowPosition(const QString &fileName);

// Writes left as a single-precision number and top as a 16-bit integer (nearest, halves to
// even). Returns an empty text on success, else why the position was not saved; a top outside
// the 16-bit range is not saved at all.
QString writeWindowPosition(const QString &fileName, double left, double top);

} // namespace mbp
