#include "calendar_window.h"
#include "daily_memo_file.h"
#include "day_cell_widget.h"
#include "displayed_month.h"
#include "fonts.h"

#include "calendar_driver.h"
#include "file_bytes.h"
#include "scratch_folder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>


using namespace mbp;

namespace {

using namespace drawn;

} // namespace

class TestCalendarPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init() { QVERIFY(fixture.begin()); }
    void cleanup() { fixture.end(); }
    void positionRestoredAndSaved();
    void negativeLeftIsRestored();
    void positionOffEveryScreenComesBack();
    void storedPositionRescued_data();
    void storedPositionRescued();
    void memoWindowsOpenOnScreen_data();
    void memoWindowsOpenOnScreen();

private:
    Main *calendar(QDate day = QDate(2005, 7, 14)) { return fixture.start(day); }
    void doubleClick(int day) { fixture.driver->doubleClickDay(day); }

    CalendarFixture fixture;
};

void TestCalendarPlacement::positionRestoredAndSaved()
{
    calendar();
    QCOMPARE(fixture.driver->window.pos(), QPoint(0, 0)); // no file yet
    fixture.driver->window.move(314, 224);
    fixture.driver->window.close();
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("4710,3360\r\n"));

    calendar();
    QCOMPARE(fixture.driver->window.pos(), QPoint(314, 224));
    MBP_REQUIRE(writeBytes(stored::positionFile, "0,0\r\n"));
    fixture.driver->window.close(); // rewritten although the window did not move
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("4710,3360\r\n"));
}

// 60 px to the left of the screen, enough of the title bar still shows to take hold of it.
void TestCalendarPlacement::negativeLeftIsRestored()
{
    MBP_REQUIRE(writeBytes(stored::positionFile, "-900,30\r\n"));
    calendar();
    QCOMPARE(fixture.driver->window.pos(), QPoint(-60, 2));
    fixture.driver->window.close();
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("-900,30\r\n"));
}

void TestCalendarPlacement::positionOffEveryScreenComesBack()
{
    MBP_REQUIRE(writeBytes(stored::positionFile, "300000,30000\r\n"));
    calendar();
    // The nearest place where the whole window shows: the bottom right corner, for a window
    // whose frame is taken to be a 20 px title bar, before it is known.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(fixture.driver->window.pos(),
             QPoint(screen.right() + 1 - 95, screen.bottom() + 1 - (84 + 20)));
}

void TestCalendarPlacement::storedPositionRescued_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<int>("shown"); // pixels of the window's title bar left on the screen
    QTest::addColumn<bool>("rescued");

    // Where exactly a window is taken to be out of reach is the screen fit's, row by row; here
    // that the window applies it, with a title bar assumed before the frame is known, and
    // stores where it went.
    // clang-format off
    QTest::newRow("1 px sliver at the bottom right")   << "bottom right" << 1  << true;
    QTest::newRow("title bar 1 px above the screen")   << "top"          << 19 << true;
    QTest::newRow("title bar at the bottom")           << "bottom"       << 20 << false;
    // clang-format on
}

// The stored position is kept while the user can take hold of the window, else it comes back
// the least way onto the screen, and that is what closing stores.
void TestCalendarPlacement::storedPositionRescued()
{
    QFETCH(QString, edge);
    QFETCH(int, shown);
    QFETCH(bool, rescued);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's frame before it is first shown: a title bar of 20 px assumed.
    const QSize size(95, 84 + 20);
    QPoint stored(screen.left() + 100, screen.top() + 100);
    if (edge.contains(QStringLiteral("right")))
        stored.setX(screen.right() + 1 - shown);
    if (edge == QStringLiteral("left"))
        stored.setX(screen.left() - size.width() + shown);
    if (edge == QStringLiteral("top"))
        stored.setY(screen.top() - (20 - shown));
    if (edge.contains(QStringLiteral("bottom")))
        stored.setY(screen.bottom() + 1 - shown);
    MBP_REQUIRE(writeBytes(
        stored::positionFile,
        QStringLiteral("%1,%2\r\n").arg(stored.x() * 15).arg(stored.y() * 15).toLatin1()));

    calendar();
    const QPoint expected =
        rescued ? QPoint(std::clamp(stored.x(), screen.left(), screen.right() + 1 - size.width()),
                         std::clamp(stored.y(), screen.top(), screen.bottom() + 1 - size.height()))
                : stored;
    QCOMPARE(fixture.driver->window.pos(), expected);
    fixture.driver->window.close();
    QCOMPARE(fileBytes(stored::positionFile),
             QStringLiteral("%1,%2\r\n").arg(expected.x() * 15).arg(expected.y() * 15).toLatin1());
}

void TestCalendarPlacement::memoWindowsOpenOnScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("designed"); // client area
    QTest::newRow("day memo") << windows::dayMemo << QRect(224, 189, 408, 269);
    QTest::newRow("to-do memo") << windows::todo << QRect(671, 30, 347, 275);
}

// At its designed place when that is wholly on the screen (title bar included), else the least
// way onto it: at a device pixel ratio of 2 the screen is half as wide in logical pixels.
void TestCalendarPlacement::memoWindowsOpenOnScreen()
{
    QFETCH(QString, window);
    QFETCH(QRect, designed);

    calendar();
    if (window == windows::todo)
        MBP_REQUIRE(fixture.driver->openTodo());
    else
        doubleClick(12);
    QWidget *w = topLevel(window);
    QVERIFY(w);
    QCOMPARE(w->size(), designed.size());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect outer = w->geometry().adjusted(0, -20, 0, 0);
    if (screen.contains(designed.adjusted(0, -20, 0, 0))) {
        QCOMPARE(w->geometry(), designed);
        return;
    }
    // On the screen along each axis; one larger than the screen starts at its edge.
    const auto onScreen = [](int start, int size, int screenStart, int screenSize) {
        return size > screenSize ? start == screenStart
                                 : start >= screenStart && start + size <= screenStart + screenSize;
    };
    const QString where = QStringLiteral("%1,%2 %3x%4 on %5x%6")
                              .arg(outer.x())
                              .arg(outer.y())
                              .arg(outer.width())
                              .arg(outer.height())
                              .arg(screen.width())
                              .arg(screen.height());
    QVERIFY2(onScreen(outer.x(), outer.width(), screen.x(), screen.width()), qPrintable(where));
    QVERIFY2(onScreen(outer.y(), outer.height(), screen.y(), screen.height()), qPrintable(where));
}

QTEST_MAIN(TestCalendarPlacement)
#include "tst_calendar_placement.moc"
