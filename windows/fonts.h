#pragma once

#include <QFont>

namespace mbp {

// Maps the Windows font families the layout was drawn with onto Debian fonts of the same
// metrics, so that every size and position holds.
void installFontSubstitutes();

// A font of the design: family, size in points, weight and slant.
QFont designFont(const QString &family, qreal points, bool bold = false, bool italic = false);

} // namespace mbp
