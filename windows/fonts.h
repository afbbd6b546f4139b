#pragma once

#include <QFont>

class QLabel;

namespace mbp {

// Maps the Windows font families the layout was drawn with onto Debian fonts of the same
// metrics, so that every size and position holds.
void installFontSubstitutes();

// A font of the design: family, size in points, weight and slant.
QFont designFont(const QString &family, qreal points, bool bold = false, bool italic = false);

// Where a substitute font is wider or taller than the design's, grows the label from its
// designed top left corner until its text shows whole; it never shrinks.
void fitToText(QLabel *label);

} // namespace mbp
