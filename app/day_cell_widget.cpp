/*
 * A calendar cell that draws short centred text in a chosen colour over the palette's base, and
 * reports left-button double-clicks.
 */
#include "day_cell_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace mbp {

DayCellWidget::DayCellWidget(QWidget *parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The cell never takes keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

void DayCellWidget::setText(const QString &text)
{
    QString clipped = text.left(MaxLength);
    // The text is compared after clipping, so text that differs only beyond MaxLength causes no
    // repaint.
    if (clipped == m_text)
        return;
    m_text = clipped;
    update();
}

void DayCellWidget::setTextColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void DayCellWidget::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_colour);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

void DayCellWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    // The event still reaches QWidget for every button.
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace mbp
