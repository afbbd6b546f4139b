/*
 * Checks how key presses and wheel events become month moves. moveForKey maps PageUp and PageDown
 * to a month back or forward, with Shift to a year back or forward, and Home to the current month.
 * The keypad modifier is ignored, while Ctrl, Alt or Meta, Shift on Home, and every other key give
 * MonthMove::None. WheelNotches takes vertical angle deltas one event at a time, returns whole
 * months and carries any part of a notch into the next call.
 */
#include "navigation_input.h"

#include <QTest>

using namespace mbp;

// Registers MonthMove with QMetaType so that it can be a QTest data column.
Q_DECLARE_METATYPE(MonthMove)

class TestNavigationInput : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void wheel_data();
    void wheel();
};

void TestNavigationInput::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<MonthMove>("move");

    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // clang-format off
    QTest::newRow("PageUp, month before")             << int(Qt::Key_PageUp)   << none  << MonthMove::PreviousMonth;
    QTest::newRow("PageDown, next month")             << int(Qt::Key_PageDown) << none  << MonthMove::NextMonth;
    QTest::newRow("Shift+PageUp, year before")        << int(Qt::Key_PageUp)   << shift << MonthMove::PreviousYear;
    QTest::newRow("Shift+PageDown, next year")        << int(Qt::Key_PageDown) << shift << MonthMove::NextYear;
    QTest::newRow("Home, current month")              << int(Qt::Key_Home)     << none  << MonthMove::CurrentMonth;
    QTest::newRow("keypad PageUp")                    << int(Qt::Key_PageUp)   << keypad << MonthMove::PreviousMonth;
    QTest::newRow("keypad PageDown")                  << int(Qt::Key_PageDown) << keypad << MonthMove::NextMonth;
    // Keypad combined with Shift still counts as Shift alone, giving the year move.
    QTest::newRow("keypad Shift+PageDown")            << int(Qt::Key_PageDown) << (shift | keypad) << MonthMove::NextYear;
    QTest::newRow("keypad Home")                      << int(Qt::Key_Home)     << keypad << MonthMove::CurrentMonth;
    QTest::newRow("Shift+Home, nothing")              << int(Qt::Key_Home)     << shift << MonthMove::None;
    QTest::newRow("Ctrl+PageDown, nothing")           << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::ControlModifier) << MonthMove::None;
    QTest::newRow("Alt+PageUp, nothing")              << int(Qt::Key_PageUp)   << Qt::KeyboardModifiers(Qt::AltModifier) << MonthMove::None;
    // Ctrl cancels the move even when Shift is also held.
    QTest::newRow("Ctrl+Shift+PageUp, nothing")       << int(Qt::Key_PageUp)   << (shift | Qt::ControlModifier) << MonthMove::None;
    QTest::newRow("Meta+Home, nothing")               << int(Qt::Key_Home)     << Qt::KeyboardModifiers(Qt::MetaModifier) << MonthMove::None;
    QTest::newRow("End, nothing")                     << int(Qt::Key_End)      << none  << MonthMove::None;
    QTest::newRow("arrow down, nothing")              << int(Qt::Key_Down)     << none  << MonthMove::None;
    QTest::newRow("letter N, nothing")                << int(Qt::Key_N)        << none  << MonthMove::None;
    // clang-format on
}

void TestNavigationInput::keys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(MonthMove, move);
    QCOMPARE(moveForKey(key, modifiers), move);
}

void TestNavigationInput::wheel_data()
{
    // Vertical angle deltas in eighths of a degree, one per event; a mouse wheel's notch is
    // 15 degrees. What each event moves: months on (+) or back (-).
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<QList<int>>("months");

    // clang-format off
    QTest::newRow("a notch down, next month")          << QList<int>{-120}          << QList<int>{1};
    QTest::newRow("a notch up, month before")          << QList<int>{120}           << QList<int>{-1};
    // A single event of two notches moves two months at once.
    QTest::newRow("two notches at once")               << QList<int>{-240}          << QList<int>{2};
    QTest::newRow("notch by notch")                    << QList<int>{120, 120, 120} << QList<int>{-1, -1, -1};
    QTest::newRow("touchpad, short of a notch")        << QList<int>{-40, -40}      << QList<int>{0, 0};
    QTest::newRow("touchpad, a notch together")        << QList<int>{-40, -40, -40} << QList<int>{0, 0, 1};
    // The first -100 is kept; the second makes -200, which gives one month and leaves -80; adding
    // -40 gives -120, which is another month.
    QTest::newRow("touchpad, the rest carries on")     << QList<int>{-100, -100, -40} << QList<int>{0, 1, 1};
    // 180 gives one month back and leaves 60 over; the next 60 completes a second notch.
    QTest::newRow("a notch and a half, then a half")   << QList<int>{180, 60}       << QList<int>{-1, -1};
    // -100 is kept; 100 turns the other way, so the stored rest is dropped instead of cancelled,
    // leaving 100; 20 more reaches 120, which is one month back.
    QTest::newRow("turning back starts over")          << QList<int>{-100, 100, 20} << QList<int>{0, 0, -1};
    // -180 gives a month forward and leaves -60; 60 reverses, so the rest is dropped and 60 is
    // kept; a further 60 reaches a notch back.
    QTest::newRow("turning back after a notch")        << QList<int>{-180, 60, 60}  << QList<int>{1, 0, -1};
    // A zero delta moves nothing and keeps the stored -100, so the -20 after it still completes a
    // notch.
    QTest::newRow("no vertical movement")              << QList<int>{-100, 0, -20}  << QList<int>{0, 0, 1};
    // clang-format on
}

void TestNavigationInput::wheel()
{
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, months);
    // Each delta needs exactly one expected result.
    QCOMPARE(deltas.size(), months.size());

    // A fresh WheelNotches is made for each row because it carries the remainder from one event to
    // the next.
    WheelNotches wheel;
    QList<int> moved;
    for (int delta : deltas)
        moved.append(wheel.turn(delta));
    QCOMPARE(moved, months);
}

QTEST_APPLESS_MAIN(TestNavigationInput)
#include "tst_navigation_input.moc"
