/*
 * A factory wraps each Main in MainAccessible, which reads Description from the window on every
 * request and leaves all other texts to QAccessibleWidget.
 */
#include "calendar_accessible.h"

#include "calendar_window.h"

#include <QAccessibleWidget>

namespace mbp {

namespace {

class MainAccessible : public QAccessibleWidget {
public:
    explicit MainAccessible(Main *main) : QAccessibleWidget(main) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return static_cast<Main *>(widget())->shownMonthWithEra();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *accessibleCalendar(const QString &, QObject *object)
{
    if (auto *main = qobject_cast<Main *>(object))
        return new MainAccessible(main);
    return nullptr;
}

} // namespace

void installCalendarAccessibility()
{
    // The static's initialiser runs once per process, so a second calendar registers no second
    // factory.
    static const bool installed = (QAccessible::installFactory(accessibleCalendar), true);
    Q_UNUSED(installed);
}

} // namespace mbp
