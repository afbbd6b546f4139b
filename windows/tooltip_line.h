#pragma once

#include <QString>

#include <functional>

class QHelpEvent;
class QWidget;

namespace mbp {

// The widget's tooltip and, on a line of its own after it, what line gives.
QString withLine(const QString &text, const QString &line);

// Shows, for the tooltip request help, widget's tooltip with line after it; where both are
// empty, none, and the request goes on to the parent. Returns true, as QWidget::event does.
bool showToolTip(QWidget *widget, QHelpEvent *help, const QString &line);

// Shows widget's tooltip with a last line that line works out only when the tooltip is asked
// for, so that what costs time is never paid for by a draw. A widget with neither shows none.
void addToolTipLine(QWidget *widget, std::function<QString()> line);

} // namespace mbp
