#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace mbp {

// The widget's tooltip and, on a line of its own after it, what line gives.
QString withLine(const QString &text, const QString &line);

// Shows widget's tooltip with a last line that line works out only when the tooltip is asked
// for, so that what costs time is never paid for by a draw. A widget with neither shows none.
void addToolTipLine(QWidget *widget, std::function<QString()> line);

} // namespace mbp
