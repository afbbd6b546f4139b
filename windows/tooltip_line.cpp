/*
 * Adds a line computed on demand to a widget's tooltip: an event filter parented to the widget
 * catches its ToolTip events and passes them to showToolTip, which joins the widget's own tooltip
 * and the line.
 */
#include "tooltip_line.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace mbp {

namespace {

class ToolTipLine : public QObject {
public:
    ToolTipLine(QWidget *widget, std::function<QString()> line)
        : QObject(widget), m_widget(widget), m_line(std::move(line))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget || event->type() != QEvent::ToolTip)
            return false;
        // Returning true stops the widget's own tooltip handling, which would show the tooltip
        // without the line.
        return showToolTip(m_widget, static_cast<QHelpEvent *>(event), m_line());
    }

private:
    QWidget *m_widget;
    std::function<QString()> m_line;
};

} // namespace

QString withLine(const QString &text, const QString &line)
{
    // When either part is empty the two are joined without a newline, so no blank line shows.
    if (text.isEmpty() || line.isEmpty())
        return text + line;
    return text + u'\n' + line;
}

bool showToolTip(QWidget *widget, QHelpEvent *help, const QString &line)
{
    const QString tip = withLine(widget->toolTip(), line);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        help->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, widget);
    }
    return true;
}

void addToolTipLine(QWidget *widget, std::function<QString()> line)
{
    new ToolTipLine(widget, std::move(line));
}

} // namespace mbp
