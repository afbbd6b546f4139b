#pragma once

#include <QPoint>
#include <QString>

#include "memo_folder.h"

namespace mbp {

// "mossbirchpad.ini": the calendar window's outer position in 1/1440 inch, left as a
// single-precision number, top as a 16-bit integer.
class WindowPositionFile {
public:
    explicit WindowPositionFile(const MemoFolder &folder) : m_folder(folder) {}

    QString fileName() const { return MemoFolder::positionName(); }

    // Left and top, each cut down to the whole number below it. A missing or unreadable file,
    // or a field that holds no number, gives 0 for that coordinate.
    QPoint load() const;

    // Writes left as it is and top rounded to the nearest whole number, halves to even.
    // Returns an empty text on success, else why the position was not saved; a top outside
    // the 16-bit range is not saved at all.
    QString save(double left, double top) const;

    // The same position in pixels at 96 dpi, where an inch is 1440 units: each coordinate
    // loaded is cut down to the pixel it falls in.
    static constexpr int UnitsPerPixel = 15;
    QPoint loadPixels() const;
    QString savePixels(QPoint pixels) const;

private:
    QString path() const { return m_folder.filePath(fileName()); }

    const MemoFolder &m_folder;
};

} // namespace mbp
