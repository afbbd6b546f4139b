#include "day_cell_widget.h"

#include "day_texts.h"
#include "tooltip_line.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace mbp {

namespace {

// Screen readers should meet a cell as a piece of text, not as an anonymous pane; one that
// shows a day offers to open its memo, as a double-click does.
class AccessibleDayCell : public QAccessibleWidget {
public:
    explicit AccessibleDayCell(DayCellWidget *cell)
        : QAccessibleWidget(cell, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return cell()->spokenName();
        if (t == QAccessible::Description)
            return withLine(cell()->toolTip(), cell()->lineOnRequest());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return showsDay() ? QStringList{pressAction()} : QStringList();
    }
    QString localizedActionName(const QString &name) const override
    {
        return name == pressAction() ? QStringLiteral("開く")
                                     : QAccessibleWidget::localizedActionName(name);
    }
    QString localizedActionDescription(const QString &name) const override
    {
        return name == pressAction() ? QStringLiteral("この日のメモを開く")
                                     : QAccessibleWidget::localizedActionDescription(name);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && showsDay())
            Q_EMIT cell()->doubleClicked();
    }

private:
    DayCellWidget *cell() const { return static_cast<DayCellWidget *>(widget()); }
    bool showsDay() const { return !cell()->text().isEmpty(); }
};

QAccessibleInterface *accessibleCell(const QString &, QObject *object)
{
    if (auto *cell = qobject_cast<DayCellWidget *>(object))
        return new AccessibleDayCell(cell);
    return nullptr;
}

} // namespace

DayCellWidget::DayCellWidget(QWidget *parent) : QWidget(parent)
{
    static const bool registered = [] {
        QAccessible::installFactory(accessibleCell);
        return true;
    }();
    Q_UNUSED(registered);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::IBeamCursor); // a text cell, under a window that shows the arrow
}

void DayCellWidget::setText(const QString &text)
{
    QString clipped = text.left(MaxLength);
    if (clipped == m_text)
        return;
    m_text = clipped;
    update();
}

void DayCellWidget::setSpokenDay(int month, const QString &holiday)
{
    m_month = month;
    m_holiday = holiday;
    // A screen reader that is listening hears of a change, as it would of any widget's.
    if (!QAccessible::isActive())
        return;
    const QString name = spokenName();
    if (name != m_toldName) {
        m_toldName = name;
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    if (toolTip() != m_toldDescription) {
        m_toldDescription = toolTip();
        QAccessibleEvent described(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
    }
}

QString DayCellWidget::spokenName() const
{
    return spokenDayName(m_month, m_text, m_holiday);
}

void DayCellWidget::setTextColour(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void DayCellWidget::setMemoMark(bool marked)
{
    if (marked == m_memoMark)
        return;
    m_memoMark = marked;
    update();
}

void DayCellWidget::setVersionCount(int count)
{
    if (count == m_versions)
        return;
    m_versions = count;
    update();
}

// Here rather than in an event filter, which every event of every cell would pass through.
bool DayCellWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return showToolTip(this, static_cast<QHelpEvent *>(event), lineOnRequest());
    return QWidget::event(event);
}

void DayCellWidget::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(m_colour);
    QRect drawn;
    painter.drawText(rect(), Qt::AlignCenter, m_text, &drawn);
    if (m_memoMark) {
        // Just below the baseline, within the cell, as wide as the number: the day keeps its
        // colour, so a holiday or today still reads as one.
        const int y = std::min(drawn.top() + fontMetrics().ascent() + 1, height() - 1);
        painter.drawLine(drawn.left(), y, drawn.right(), y);
    }
    if (m_versions > 0) {
        // The top right corner: clear of the number and of the underline, and in a colour no
        // day number has.
        // A triangle drawn as rows of solid rectangles: the cheapest fill there is.
        const int side = std::max(3, height() * 2 / 5);
        for (int row = 0; row < side; ++row)
            painter.fillRect(width() - side + row, row, side - row, 1, versionMarkColour());
    }
}

void DayCellWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace mbp
