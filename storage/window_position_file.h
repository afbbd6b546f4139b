#pragma once

#include <QPoint>
#include <QString>

namespace mbp {

// "mossbirchpad.ini": the calendar window's outer position in 1/1440 inch, left as a
// single-precision number, top as a 16-bit integer.
class WindowPositionFile {
public:
    QString fileName() const;
    // The absolute path of the folder the file lies in, taken when the program started, so
    // that a folder removed and made again at that path is used again; unset: the working
    // directory.
    void setFolder(const QString &folder) { m_folder = folder; }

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
    QString path() const;

    QString m_folder;
};

} // namespace mbp
