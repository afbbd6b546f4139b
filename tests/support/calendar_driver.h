#pragma once

#include "calendar_window.h"
#include "day_cell_widget.h"
#include "require.h"
#include "fake_timers.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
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
