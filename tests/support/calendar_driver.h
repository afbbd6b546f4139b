#pragma once

#include "calendar_window.h"
#include "day_cell_widget.h"
#include "require.h"
#include "fake_timers.h"
#include "scratch_folder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The names the windows give their controls, which is how a test (and a screen reader's
// script) finds them.
namespace control {
inline const QString previousYear = QStringLiteral("Command3");
inline const QString previousMonth = QStringLiteral("Command1");
inline const QString currentMonth = QStringLiteral("Command5");
inline const QString nextMonth = QStringLiteral("Command2");
inline const QString nextYear = QStringLiteral("Command4");
inline const QString todoButton = QStringLiteral("Command6");
inline const QString weekdayHeader = QStringLiteral("Label1");
inline const QString monthTitle = QStringLiteral("Label2");  // hidden, read back by the buttons
inline const QString memoText = QStringLiteral("Text1");     // in a memo window
inline const QString memoHeading = QStringLiteral("Label1"); // in a memo window
inline const QString todoDate = QStringLiteral("Text2");
inline const QString todayCheck = QStringLiteral("todayCheck");
inline const QString midnightCheck = QStringLiteral("midnightCheck");
inline QString cell(int n)
{
    return QStringLiteral("Text%1").arg(n);
}
} // namespace control

namespace windows {
inline const QString calendar = QStringLiteral("Main");
inline const QString dayMemo = QStringLiteral("DailyMemo");
inline const QString todo = QStringLiteral("Todo");
} // namespace windows

// The files the program keeps in its working directory.
namespace stored {
inline const QString positionFile = QStringLiteral("mossbirchpad.ini");
inline const QString todoFile = QStringLiteral("todo.dat");
} // namespace stored

// The cells of the grid, Monday to Sunday in six rows.
inline constexpr int cellCount = 42;

// A visible top-level window by its name, or nullptr.
inline QWidget *topLevel(const QString &name)
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// A child of a visible top-level window, by their names, or nullptr.
template <typename T> T *inside(const QString &window, const QString &name)
{
    QWidget *w = topLevel(window);
    return w ? w->findChild<T *>(name) : nullptr;
}

// The text box of an open memo window, or nullptr.
inline QPlainTextEdit *memoBox(const QString &windowName)
{
    QWidget *w = topLevel(windowName);
    return w ? w->findChild<QPlainTextEdit *>(control::memoText) : nullptr;
}

inline QString heading(const QString &windowName)
{
    return topLevel(windowName)->findChild<QLabel *>(control::memoHeading)->text();
}

// Closes a window as the user would and lets a deleted one go.
inline bool closeWindow(const QString &name)
{
    QWidget *w = topLevel(name);
    const bool closed = w && w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return closed;
}

// A calendar window on a day of the test's choosing, started and shown as the program starts
// it. The test moves the clock by setting now, and the memo windows' quiet saves through
// memoTimers.
struct CalendarDriver {
    explicit CalendarDriver(QDate today, mbp::SaveAsker ask = mbp::askWithMessageBox)
        : now(today), folder(QDir::currentPath()), window([this] { return now; }, folder, std::move(ask))
    {
        window.setMemoTimers(&memoTimers);
        window.Form_Load();
        window.show();
    }
    CalendarDriver(const CalendarDriver &) = delete;
    CalendarDriver &operator=(const CalendarDriver &) = delete;

    QString title() const { return window.windowTitle(); }
    QString monthTitle() const { return window.findChild<QLabel *>(control::monthTitle)->text(); }
    // Cell n of the grid, 1 to 42.
    mbp::DayCellWidget *cell(int n) const
    {
        return window.findChild<mbp::DayCellWidget *>(control::cell(n));
    }
    // The cell showing day d of the displayed month, or nullptr.
    mbp::DayCellWidget *day(int d) const
    {
        for (int n = 1; n <= cellCount; ++n)
            if (cell(n)->text() == QString::number(d))
                return cell(n);
        return nullptr;
    }
    int lastDay() const
    {
        int last = 0;
        for (int n = 1; n <= cellCount; ++n)
            last = std::max(last, cell(n)->text().toInt());
        return last;
    }
    // The day in today's green, 0 for none, -1 for more than one or an empty cell.
    int greenDay() const
    {
        int found = 0;
        for (int n = 1; n <= cellCount; ++n)
            if (cell(n)->textColour() == QColor(0, 255, 0)) {
                if (found != 0 || cell(n)->text().isEmpty())
                    return -1;
                found = cell(n)->text().toInt();
            }
        return found;
    }
    // Clicks a button by its name. A missing button is recorded as a failure; the caller stops
    // on it: MBP_REQUIRE(c.click(...)).
    bool click(const QString &button)
    {
        auto *b = window.findChild<QPushButton *>(button);
        if (!QTest::qVerify(b != nullptr, "button found", qPrintable(button), __FILE__, __LINE__))
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }
    void doubleClickDay(int d, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseDClick(day(d), button);
    }
    bool openTodo() { return click(control::todoButton); }
    // Lets one of the window's timers go off now, as if its time had come. A timer that is not
    // running is recorded as a failure; the caller stops on it: MBP_REQUIRE(c.fire(...)).
    bool fire(const QString &timerName)
    {
        auto *timer = window.findChild<QTimer *>(timerName);
        if (!QTest::qVerify(timer && timer->isActive(), "timer running", qPrintable(timerName),
                            __FILE__, __LINE__))
            return false;
        QTimerEvent event(timer->timerId());
        QCoreApplication::sendEvent(timer, &event);
        return true;
    }

    FakeTimers memoTimers;
    QDate now;
    mbp::MemoFolder folder; // the working directory, as the program is started in it
    mbp::Main window;
};

// One step of navigation_data; empty when done, else what went wrong.
inline QString perform(CalendarDriver &c, const QString &step)
{
    const QStringList words = step.split(u' ');
    const QString &how = words.at(0);
    if (how == QStringLiteral("click")) {
        auto *button = c.window.findChild<QPushButton *>(words.at(1));
        if (!button)
            return QStringLiteral("no such button");
        QTest::mouseClick(button, Qt::LeftButton);
        return QString();
    }
    if (how == QStringLiteral("key")) {
        const QKeySequence keys = QKeySequence::fromString(words.at(1), QKeySequence::PortableText);
        if (keys.count() != 1 || keys[0].key() == Qt::Key_unknown)
            return QStringLiteral("no such key");
        QTest::keyClick(c.window.windowHandle(), keys[0].key(), keys[0].keyboardModifiers());
        return QString();
    }
    if (how == QStringLiteral("wheel")) {
        auto *target = c.window.findChild<QWidget *>(words.at(1));
        if (!target)
            return QStringLiteral("no such widget");
        // As a wheel from the window system goes: to the widget under the pointer, then on to
        // its parents until one takes it. (QTest has no wheel, and a wheel event sent by hand
        // stops at its first receiver.)
        QPointF at = QRectF(target->rect()).center();
        for (QWidget *w = target; w; w = w->parentWidget()) {
            QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, words.at(2).toInt()),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w, &event);
            if (event.isAccepted() || w->isWindow())
                break;
            at = w->mapToParent(at);
        }
        return QString();
    }
    if (how == QStringLiteral("say")) {
        QPushButton *found = nullptr;
        const QList<QPushButton *> buttons = c.window.findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name) != words.at(1))
                continue;
            if (found)
                return QStringLiteral("two buttons by the same name");
            found = b;
        }
        if (!found)
            return QStringLiteral("no button by that name");
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(found);
        if (button->role() != QAccessible::Button || !button->actionInterface())
            return QStringLiteral("not spoken as a button that can be pressed");
        // The press is shown for a moment before the click.
        QSignalSpy clicked(found, &QPushButton::clicked);
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        if (clicked.isEmpty() && !clicked.wait(5000))
            return QStringLiteral("the press never clicked");
        return QString();
    }
    return QStringLiteral("unknown step");
}

// The colours the calendar draws its days in.
namespace drawn {
inline const QColor black(0, 0, 0), blue(0, 0, 255), red(255, 0, 0), green(0, 255, 0);
} // namespace drawn

// What a calendar window test starts from: a fresh scratch folder made the working directory,
// as the program is started in its calendar folder, and a calendar the test may close and
// start again there. Memo windows the test opened are closed at its end: they would keep the
// program from ending with the calendar.
struct CalendarFixture {
    std::optional<ScratchFolder> scratch;
    std::unique_ptr<CalendarDriver> driver;

    bool begin()
    {
        scratch.emplace();
        return QTest::qVerify(scratch->isReady(), "scratch->isReady()", "no scratch folder",
                              __FILE__, __LINE__);
    }
    mbp::Main *start(QDate day)
    {
        driver.reset(); // the window before closes first, as it would at the end of a run
        driver = std::make_unique<CalendarDriver>(day);
        return &driver->window;
    }
    void end()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (w->inherits("mbp::MemoWindow"))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        driver.reset();
    }
};
