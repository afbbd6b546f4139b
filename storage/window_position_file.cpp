/*
 * Load reads two fields and floors each into int range; save refuses a top outside 16 bits, then
 * writes left as float and top as int16; the pixel calls scale by 15 around both.
 */
#include "window_position_file.h"

#include "number_text.h"
#include "record_file.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace mbp {

namespace {

// Keeps a stored coordinate within what int holds; nothing sensible lies beyond that anyway.
int wholeBelow(double v)
{
    // Clamping first keeps the int cast defined: 3e12 gives 1000000000, and -2.5 gives -3.
    constexpr double limit = 1e9;
    return static_cast<int>(std::floor(std::clamp(v, -limit, limit)));
}

// Left may come back as a number, text or date, and each is converted; anything else gives 0.
double numberIn(const RecordValue &value)
{
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *text = std::get_if<QString>(&value))
        return numericValue(*text);
    if (const auto *date = std::get_if<QDate>(&value))
        return numericValue(date->toString(Qt::ISODate));
    return 0;
}

} // namespace

QPoint WindowPositionFile::load() const
{
    RecordValue left;
    QString top;
    RecordFile::readRecord(path(), {&left, &top});
    return QPoint(wholeBelow(numberIn(left)), wholeBelow(numericValue(top)));
}

QString WindowPositionFile::save(double left, double top) const
{
    const double rounded = std::nearbyint(top); // the default rounding mode: halves to even
    // Written negated so that NaN fails too; 32767.5 rounds to 32768 and is refused.
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max()))
        return QStringLiteral("the window's top position %1 is outside what the file can hold")
            .arg(top);
    const WriteResult result =
        RecordFile::writeRecord(path(), {RecordItem(static_cast<float>(left)),
                                         RecordItem(static_cast<std::int16_t>(rounded))});
    return result.ok() ? QString() : result.error;
}

QPoint WindowPositionFile::loadPixels() const
{
    const QPoint units = load();
    // Floor puts negative units in the pixel to their left: -1 unit gives pixel -1, and 29 units
    // give pixel 1.
    const auto toPixels = [](int u) { return int(std::floor(double(u) / UnitsPerPixel)); };
    return QPoint(toPixels(units.x()), toPixels(units.y()));
}

QString WindowPositionFile::savePixels(QPoint pixels) const
{
    // A pixel top above 2184 gives more than 32767 units and is refused.
    return save(double(pixels.x()) * UnitsPerPixel, double(pixels.y()) * UnitsPerPixel);
}

} // namespace mbp
