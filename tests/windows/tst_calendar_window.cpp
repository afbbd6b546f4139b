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

const QColor black(0, 0, 0), blue(0, 0, 255), red(255, 0, 0), green(0, 255, 0);

// Where a label's text puts ink, in its parent's coordinates: the text drawn as the label
// draws it, but onto a canvas with room all around, so that nothing is cut off.
QRect inkOf(const QLabel *label)
{
    const int room = 64;
    const qreal ratio = label->devicePixelRatioF();
    const QRect canvas = label->rect().adjusted(-room, -room, room, room);
    QImage image((QSizeF(canvas.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.translate(-canvas.topLeft());
        painter.setFont(label->font());
        painter.setPen(Qt::black);
        painter.drawText(label->contentsRect(), int(label->alignment()) | Qt::TextDontClip,
                         label->text());
    }
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return QRect();
    // Device pixels back to the logical pixels they fall in.
    const auto logical = [&](int device) { return int(std::floor(device / ratio)); };
    return QRect(QPoint(logical(left), logical(top)), QPoint(logical(right), logical(bottom)))
        .translated(canvas.topLeft() + label->pos());
}

} // namespace

class TestCalendarWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void fontsResolveToInstalledFamilies();
    void startsOnToday();
    void navigation_data();
    void navigation();
    void marksDoNotOutliveTheirMonth();
    void todayMovesOn_data();
    void todayMovesOn();
    void clockChecksCostNothingWhileIdle();
    void memoMarks_data();
    void memoMarks();
    void memoMarkKeepsTheDaysColour_data();
    void memoMarkKeepsTheDaysColour();
    void memosWrittenElsewhereShowAtTheNextDraw();
    void accessibleNames();
    void keysAndClicksTakeNoFocus();
    void buttonTooltipsNameTheirKeys();
    void memoButtonSaysWhatItDoes();
    void dayCellsOfferToOpenTheirMemo_data();
    void dayCellsOfferToOpenTheirMemo();
    void dayCellHoldsAtMostTwoCharacters();
    void headerLetsClicksThroughToTheCells();
    void textsFitTheirControls();
    void closingTheOnlyWindowEndsTheProgram();
    void positionRestoredAndSaved();
    void negativeLeftIsRestored();
    void positionOffEveryScreenComesBack();
    void storedPositionRescued_data();
    void storedPositionRescued();
    void memoWindowsOpenOnScreen_data();
    void memoWindowsOpenOnScreen();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();

private:
    // A calendar that a test may close and start again in the same folder.
    Main *calendar(QDate day = QDate(2005, 7, 14));
    void doubleClick(int day) { driver->doubleClickDay(day); }
    static QString perform(CalendarDriver &c, const QString &step);

    std::optional<ScratchFolder> scratch;
    std::unique_ptr<CalendarDriver> driver;
};

void TestCalendarWindow::initTestCase()
{
    installFontSubstitutes();
}

// The window reads its memos and its position file in the working directory: a fresh one for
// each test.
void TestCalendarWindow::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

// A memo window a test opened must not outlive it: the program would not end with the calendar.
void TestCalendarWindow::cleanup()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w->inherits("mbp::MemoWindow"))
            w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    driver.reset();
}

Main *TestCalendarWindow::calendar(QDate day)
{
    driver.reset(); // the window before closes first, as it would at the end of a run
    driver = std::make_unique<CalendarDriver>(day);
    return &driver->window;
}

void TestCalendarWindow::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // Pixels at 96 dpi: the design's 1/1440-inch units divided by 15.
    // clang-format off
    QTest::newRow("header")        << control::weekdayHeader   << QRect(1, 1, 92, 11)  << "月火水木金土日";
    QTest::newRow("first cell")    << control::cell(1)    << QRect(2, 10, 13, 10) << "";
    QTest::newRow("Sunday, row 1") << control::cell(7)    << QRect(80, 10, 13, 10) << "1";
    QTest::newRow("last cell")     << control::cell(42)   << QRect(80, 60, 13, 10) << "";
    QTest::newRow("previous year") << control::previousYear << QRect(1, 71, 20, 14)  << "<<";
    QTest::newRow("previous month")<< control::previousMonth << QRect(21, 71, 14, 14) << "<";
    QTest::newRow("current month") << control::currentMonth << QRect(35, 71, 14, 14) << "N";
    QTest::newRow("next month")    << control::nextMonth << QRect(48, 71, 14, 14) << ">";
    QTest::newRow("next year")     << control::nextYear << QRect(62, 71, 20, 14) << ">>";
    QTest::newRow("to-do memo")    << control::todoButton << QRect(81, 71, 14, 14) << "M";
    // clang-format on
}

void TestCalendarWindow::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    CalendarDriver c(
        QDate(2026, 2, 1)); // starts on a Sunday: Text1 and Text42 are empty, Text7 "1"
    // The same logical layout whatever the device pixel ratio this run was given.
    const int scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                          ? qEnvironmentVariableIntValue("QT_SCALE_FACTOR")
                          : 1;
    QCOMPARE(c.window.devicePixelRatio(), qreal(scale));
    QCOMPARE(c.window.size(), QSize(95, 84));
    QCOMPARE(c.window.minimumSize(), c.window.maximumSize());
    QVERIFY(
        !(c.window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    auto *w = c.window.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QVERIFY(w->isVisible());
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *button = qobject_cast<QPushButton *>(w))
        QCOMPARE(button->text(), text);
    else
        QCOMPARE(qobject_cast<DayCellWidget *>(w)->text(), text);
    QVERIFY(!c.window.findChild<QLabel *>(control::monthTitle)->isVisible());
}

void TestCalendarWindow::fontsResolveToInstalledFamilies()
{
    CalendarDriver c(QDate(2005, 7, 12));
    QCOMPARE(QFontInfo(c.cell(1)->font()).family(), QStringLiteral("Liberation Serif"));
    QCOMPARE(QFontInfo(c.window.findChild<QLabel *>(control::monthTitle)->font()).family(),
             QStringLiteral("IPAPGothic"));
    const QFontInfo header(c.window.findChild<QLabel *>(control::weekdayHeader)->font());
    QCOMPARE(header.family(), QStringLiteral("IPAPMincho"));
    QVERIFY(header.italic());
    QVERIFY(header.bold());
}

void TestCalendarWindow::startsOnToday()
{
    CalendarDriver c(QDate(2005, 7, 12));
    QCOMPARE(c.window.windowTitle(), QStringLiteral(" 2005年 7月"));
    QCOMPARE(c.monthTitle(), c.window.windowTitle());
    QCOMPARE(c.window.pos(), QPoint(0, 0));
    QCOMPARE(c.cell(5)->text(), QStringLiteral("1")); // 1 July 2005 was a Friday
    QCOMPARE(c.cell(16)->textColour(), green);
    for (int n = 1; n <= cellCount; ++n) {
        if (n == 16 || !c.cell(n)->toolTip().isEmpty()) // today, and Marine Day on the 18th
            continue;
        // Columns keep their colours also where the row shows no day.
        const int column = (n - 1) % 7;
        QCOMPARE(c.cell(n)->textColour(), column == 5 ? blue : column == 6 ? red : black);
    }
}

// Every way of turning the month, as the user does it, and the month it leads to. Which key
// or wheel turn asks for which month is the navigation input's; here that each input reaches
// the window as the window system delivers it and goes where the buttons go.
// Steps: "click <button>", "key <keys as Qt writes them>", "wheel <widget> <eighths of a
// degree>", "say <name a screen reader speaks>" (the button pressed through accessibility).
void TestCalendarWindow::navigation_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("title");

    const QString next = QStringLiteral("click ") + control::nextMonth;
    const QString previous = QStringLiteral("click ") + control::previousMonth;
    const QString nextYear = QStringLiteral("click ") + control::nextYear;
    const QString previousYear = QStringLiteral("click ") + control::previousYear;
    const QString current = QStringLiteral("click ") + control::currentMonth;
    const QDate july2005(2005, 7, 12);
    // clang-format off
    QTest::newRow("> over the new year")           << QDate(2005, 12, 5) << QStringList{next} << " 2006年 1月";
    QTest::newRow("> and < back")                  << QDate(2005, 12, 5) << QStringList{next, previous} << " 2005年 12月";
    QTest::newRow("< over the new year")           << QDate(2006, 1, 5)  << QStringList{previous} << " 2005年 12月";
    QTest::newRow(">> keeps the month")            << july2005 << QStringList{nextYear} << " 2006年 7月";
    QTest::newRow(">> from leap February")         << QDate(2004, 2, 10) << QStringList{nextYear} << " 2005年 2月";
    QTest::newRow("<< from 1000 to 999")           << QDate(1000, 7, 1)  << QStringList{previousYear} << " 999年 7月";
    QTest::newRow("<< and > from 999 to 1000")     << QDate(1000, 12, 1) << QStringList{previousYear, next} << " 1000年 1月";
    QTest::newRow("<< and >> back to 1000")        << QDate(1000, 7, 1)  << QStringList{previousYear, nextYear} << " 1000年 7月";
    QTest::newRow("> stops at December 9999")      << QDate(9999, 12, 1) << QStringList{next} << " 9999年 12月";
    QTest::newRow("> at the end, then <")          << QDate(9999, 12, 1) << QStringList{next, previous} << " 9999年 11月";
    QTest::newRow("N after a trip")                << july2005 << QStringList{nextYear, previous, current} << " 2005年 7月";
    QTest::newRow("N back to a Saturday today")    << QDate(2005, 7, 16) << QStringList{previousYear, next, current} << " 2005年 7月";

    QTest::newRow("PageDown, next month")          << july2005 << QStringList{"key PgDown"} << " 2005年 8月";
    QTest::newRow("PageUp, over the new year")     << QDate(2006, 1, 5) << QStringList{"key PgUp"} << " 2005年 12月";
    QTest::newRow("Shift+PageDown, next year")     << july2005 << QStringList{"key Shift+PgDown"} << " 2006年 7月";
    QTest::newRow("Shift+PageUp, year before")     << july2005 << QStringList{"key Shift+PgUp"} << " 2004年 7月";
    QTest::newRow("Home, back to today")           << july2005 << QStringList{"key PgDown", "key Shift+PgDown", "key Home"} << " 2005年 7月";
    QTest::newRow("Ctrl+PageDown, nothing")        << july2005 << QStringList{"key Ctrl+PgDown"} << " 2005年 7月";

    QTest::newRow("wheel a notch down, next month")  << july2005 << QStringList{"wheel Text20 -120"} << " 2005年 8月";
    QTest::newRow("wheel a notch up, month before")  << july2005 << QStringList{"wheel Text20 120"} << " 2005年 6月";
    QTest::newRow("wheel two notches down at once")  << july2005 << QStringList{"wheel Text1 -240"} << " 2005年 9月";
    QTest::newRow("wheel two notches up at once")    << july2005 << QStringList{"wheel Text7 240"} << " 2005年 5月";
    QTest::newRow("touchpad, a notch in three")      << july2005 << QStringList{"wheel Text42 -40", "wheel Text42 -40", "wheel Text42 -40"} << " 2005年 8月";
    QTest::newRow("wheel over a button, nothing")    << july2005 << QStringList{"wheel " + control::currentMonth + " -120"} << " 2005年 7月";
    QTest::newRow("wheel over the header, nothing")  << july2005 << QStringList{"wheel " + control::weekdayHeader + " -120"} << " 2005年 7月";

    // From August 2006 with today in July 2005, as a screen reader user presses by name.
    QTest::newRow("spoken 前の年, year before")    << july2005 << QStringList{nextYear, next, "say 前の年"} << " 2005年 8月";
    QTest::newRow("spoken 前の月, month before")   << july2005 << QStringList{nextYear, next, "say 前の月"} << " 2006年 7月";
    QTest::newRow("spoken 今月, current month")    << july2005 << QStringList{nextYear, next, "say 今月"} << " 2005年 7月";
    QTest::newRow("spoken 次の月, next month")     << july2005 << QStringList{nextYear, next, "say 次の月"} << " 2006年 9月";
    QTest::newRow("spoken 次の年, next year")      << july2005 << QStringList{nextYear, next, "say 次の年"} << " 2007年 8月";
    // clang-format on
}

void TestCalendarWindow::navigation()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, steps);
    QFETCH(QString, title);

    CalendarDriver c(today);
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    for (const QString &step : steps) {
        const QString fault = perform(c, step);
        QVERIFY2(fault.isEmpty(), qPrintable(step + QStringLiteral(": ") + fault));
        QCOMPARE(c.monthTitle(), c.window.windowTitle());
    }
    QCOMPARE(c.window.windowTitle(), title);
    // The grid follows the title: the first of the month stands in its weekday's column, the
    // month has its length, and today is green in today's month only.
    const QRegularExpressionMatch read =
        QRegularExpression(QStringLiteral("^ (\\d+)年 (\\d+)月$")).match(title);
    QVERIFY(read.hasMatch());
    const QDate shown(read.captured(1).toInt(), read.captured(2).toInt(), 1);
    QCOMPARE(c.cell(shown.dayOfWeek())->text(), QStringLiteral("1"));
    QCOMPARE(c.lastDay(), shown.daysInMonth());
    const bool todaysMonth = shown.year() == today.year() && shown.month() == today.month();
    QCOMPARE(c.greenDay(), todaysMonth ? today.day() : 0);
}

// One step of navigation_data; empty when done, else what went wrong.
QString TestCalendarWindow::perform(CalendarDriver &c, const QString &step)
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

void TestCalendarWindow::marksDoNotOutliveTheirMonth()
{
    // September 2009 has three holidays in a row (which ones is the holiday table's); June has
    // none.
    CalendarDriver c(QDate(2009, 9, 1));
    int named = 0;
    for (int n = 1; n <= cellCount; ++n)
        named += !c.cell(n)->toolTip().isEmpty() && c.cell(n)->textColour() == red;
    QCOMPARE(named, 3);
    for (int i = 0; i < 3; ++i)
        MBP_REQUIRE(c.click(control::previousMonth)); // June
    QCOMPARE(c.window.windowTitle(), QStringLiteral(" 2009年 6月"));
    for (int n = 1; n <= cellCount; ++n) {
        QCOMPARE(c.cell(n)->toolTip(), QString());
        if ((n - 1) % 7 != 6)
            QVERIFY(c.cell(n)->textColour() != red);
    }
}

void TestCalendarWindow::todayMovesOn_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("clicks"); // before the clock moves
    QTest::addColumn<QDate>("later");
    QTest::addColumn<QString>("timer"); // the check that notices
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("green"); // the green day afterwards, 0 for none

    struct Case {
        const char *name;
        QDate today;
        QStringList clicks;
        QDate later;
        const char *title;
        int green;
    };
    // clang-format off
    const Case cases[] = {
        {"day turns",                   {2005, 7, 12},  {},           {2005, 7, 13}, " 2005年 7月",  13},
        {"month turns",                 {2005, 7, 31},  {},           {2005, 8, 1},  " 2005年 8月",  1},
        {"year turns",                  {2005, 12, 31}, {},           {2006, 1, 1},  " 2006年 1月",  1},
        {"clock set back a month",      {2005, 8, 1},   {},           {2005, 7, 31}, " 2005年 7月",  31},
        {"back on today's month by hand", {2005, 7, 31}, {control::nextMonth, control::previousMonth}, {2005, 8, 1}, " 2005年 8月", 1},
        {"elsewhere, day turns",        {2005, 7, 12},  {control::nextMonth}, {2005, 7, 13}, " 2005年 8月",  0},
        {"elsewhere, month turns to it", {2005, 7, 31}, {control::nextMonth}, {2005, 8, 1},  " 2005年 8月",  1},
        {"elsewhere, month turns away", {2005, 7, 31},  {control::previousMonth}, {2005, 8, 1},  " 2005年 6月",  0},
        {"elsewhere, year turns",       {2005, 12, 31}, {control::nextYear}, {2006, 1, 1},  " 2006年 12月", 0},
        {"elsewhere, year turns to it", {2005, 12, 31}, {control::nextMonth}, {2006, 1, 1},  " 2006年 1月",  1},
    };
    // clang-format on
    for (const char *timer : {"todayCheck", "midnightCheck"})
        for (const Case &c : cases)
            QTest::addRow("%s, %s", c.name, timer)
                << c.today << c.clicks << c.later << QString::fromLatin1(timer)
                << QString::fromUtf8(c.title) << c.green;
}

// Today's green is set only when a month is drawn, so the window has to notice a new day.
void TestCalendarWindow::todayMovesOn()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, clicks);
    QFETCH(QDate, later);
    QFETCH(QString, timer);
    QFETCH(QString, title);
    QFETCH(int, green);

    CalendarDriver c(today);
    for (const QString &button : clicks)
        MBP_REQUIRE(c.click(button));
    // The same day: nothing to do. A memo written meanwhile would show at any redraw, so its
    // missing mark tells that none came.
    const QString before = c.window.windowTitle();
    const YearMonth shown = readDisplayedMonth(before);
    MBP_REQUIRE(
        writeBytes(MemoFolder::dayMemoName(shown.y, shown.m, 3), "\"written meanwhile\"\r\n"));
    MBP_REQUIRE(c.fire(timer));
    QCOMPARE(c.window.windowTitle(), before);
    QVERIFY(!c.day(3)->hasMemoMark());

    c.now = later;
    MBP_REQUIRE(c.fire(timer));
    QCOMPARE(c.window.windowTitle(), title);
    QCOMPARE(c.monthTitle(), title);
    const QDate first = QDate(readDisplayedMonth(title).y, readDisplayedMonth(title).m, 1);
    QCOMPARE(c.cell(first.dayOfWeek())->text(), QStringLiteral("1"));
    QCOMPARE(c.lastDay(), first.daysInMonth());
    QCOMPARE(c.greenDay(), green);
}

// Left alone, the calendar looks at the clock again within a minute (a day that turns without a
// midnight, after a resume or a change of the clock, shows that soon) and just after the next
// midnight; in between it wakes for nothing.
void TestCalendarWindow::clockChecksCostNothingWhileIdle()
{
    CalendarDriver c(QDate(2005, 7, 12));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));

    // What is wrong with when the window's timers go off next, or nothing.
    const auto checksAhead = [&c] {
        QList<qint64> due;
        const QList<QTimer *> timers = c.window.findChildren<QTimer *>();
        for (const QTimer *timer : timers)
            if (timer->isActive())
                due.append(timer->remainingTime());
        std::sort(due.begin(), due.end());
        // A minute, and the second a very coarse timer may add.
        if (due.isEmpty() || due.front() > 61 * 1000)
            return QStringLiteral("no look at the clock within a minute: %1")
                .arg(due.isEmpty() ? -1 : due.front());
        // Just after midnight: not before it, and within two seconds of it.
        const QDateTime now = QDateTime::currentDateTime();
        const qint64 toMidnight = now.msecsTo(now.date().addDays(1).startOfDay());
        if (std::none_of(due.begin(), due.end(),
                         [&](qint64 ms) { return ms >= toMidnight && ms <= toMidnight + 2000; }))
            return QStringLiteral("no look just after midnight, %1 ms away").arg(toMidnight);
        return QString();
    };
    QCOMPARE(checksAhead(), QString());

    // Every timer that goes off for the window or anything in it while nothing happens.
    struct TimerCount : QObject {
        QWidget *window = nullptr;
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Timer)
                for (QObject *o = watched; o; o = o->parent())
                    if (o == window) {
                        ++count;
                        break;
                    }
            return false;
        }
    } wakeUps;
    wakeUps.window = &c.window;
    qApp->installEventFilter(&wakeUps);
    QTest::qWait(1500);
    qApp->removeEventFilter(&wakeUps);
    const QDateTime now = QDateTime::currentDateTime();
    if (now.msecsTo(now.date().addDays(1).startOfDay()) > 2000) // else a check may rightly come
        QCOMPARE(wakeUps.count, 0);

    // Each check arms the next.
    MBP_REQUIRE(c.fire(control::todayCheck));
    QCOMPARE(checksAhead(), QString());
    MBP_REQUIRE(c.fire(control::midnightCheck));
    QCOMPARE(checksAhead(), QString());
}

void TestCalendarWindow::memoMarks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("day"); // of July 2005; 12 is today, 18 Marine Day
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QColor>("colour");

    const QString july = QStringLiteral(" 2005年 7月 %1日の予定.dat");
    const QByteArray forty = "\"" + QByteArray("0123456789").repeated(4) + "\"\r\n";
    const QByteArray thirty = "\"" + QByteArray("0123456789").repeated(3) + "\"\r\n";
    const QString cut = QStringLiteral("01234567890123456789012345678…");

    // clang-format off
    QTest::newRow("weekday")          << july.arg(13) << QByteArray("\"buy milk\r\ncall\"\r\n") << 13 << true << "buy milk" << black;
    QTest::newRow("holiday")          << july.arg(18) << QByteArray("\"buy milk\"\r\n") << 18 << true << "海の日\nbuy milk" << red;
    QTest::newRow("today")            << july.arg(12) << QByteArray("\"buy milk\"\r\n") << 12 << true << "buy milk" << green;
    QTest::newRow("long line cut")    << july.arg(13) << forty  << 13 << true << cut << black;
    QTest::newRow("30 characters")    << july.arg(13) << thirty << 13 << true << QString::fromLatin1(thirty.mid(1, 30)) << black;
    QTest::newRow("empty memo")       << july.arg(13) << QByteArray("\"\"\r\n") << 13 << false << "" << black;
    QTest::newRow("empty on holiday") << july.arg(18) << QByteArray("\"\"\r\n") << 18 << false << "海の日" << red;
    QTest::newRow("other month")      << QStringLiteral(" 2005年 8月 13日の予定.dat") << QByteArray("\"x\"\r\n") << 13 << false << "" << black;
    // clang-format on
}

void TestCalendarWindow::memoMarks()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, stored);
    QFETCH(int, day);
    QFETCH(bool, marked);
    QFETCH(QString, tip);
    QFETCH(QColor, colour);

    MBP_REQUIRE(writeBytes(file, stored));
    CalendarDriver c(QDate(2005, 7, 12));
    QCOMPARE(c.day(day)->hasMemoMark(), marked);
    QCOMPARE(c.day(day)->toolTip(), tip);
    QCOMPARE(c.day(day)->textColour(), colour);
    // The spoken description says the tooltip, then the day's almanac on a last line.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(c.day(day));
    QCOMPARE(spoken->text(QAccessible::Description).section(u'\n', 0, -2), tip);
    int marks = 0;
    for (int n = 1; n <= cellCount; ++n)
        marks += c.cell(n)->hasMemoMark();
    QCOMPARE(marks, marked ? 1 : 0);
}

void TestCalendarWindow::memoMarkKeepsTheDaysColour_data()
{
    QTest::addColumn<int>("day"); // of July 2005, today the 12th
    QTest::newRow("weekday, black") << 13;
    QTest::newRow("Saturday, blue") << 16;
    QTest::newRow("Sunday, red") << 17;
    QTest::newRow("holiday, red") << 18;
    QTest::newRow("today, green") << 12;
}

// The mark is what a memo adds to the painted cell: a line in the cell's own colour, under the
// number.
void TestCalendarWindow::memoMarkKeepsTheDaysColour()
{
    QFETCH(int, day);
    const QString file = QStringLiteral(" 2005年 7月 %1日の予定.dat").arg(day);
    MBP_REQUIRE(writeBytes(file, "\"memo\"\r\n"));
    CalendarDriver c(QDate(2005, 7, 12));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    const QImage marked = c.day(day)->grab().toImage();
    QVERIFY(QFile::remove(file));
    MBP_REQUIRE(c.click(control::nextMonth));
    MBP_REQUIRE(c.click(control::previousMonth));
    QVERIFY(!c.day(day)->hasMemoMark());
    const QImage plain = c.day(day)->grab().toImage();
    QCOMPARE(marked.size(), plain.size());

    const QColor colour = c.day(day)->textColour();
    int added = 0;
    int highest = marked.height();
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x) {
            if (marked.pixel(x, y) == plain.pixel(x, y))
                continue;
            QCOMPARE(marked.pixelColor(x, y), colour);
            ++added;
            highest = std::min(highest, y);
        }
    QVERIFY2(added >= 3 * marked.devicePixelRatio(), qPrintable(QString::number(added)));
    // Under the number: in the bottom part of the cell, below the digits' middle.
    QVERIFY2(highest >= marked.height() * 2 / 3, qPrintable(QString::number(highest)));
}

// Another program, or a copy of this one, may write memos too: the next draw shows them, and a
// look at the clock that finds the same day draws nothing.
void TestCalendarWindow::memosWrittenElsewhereShowAtTheNextDraw()
{
    CalendarDriver c(QDate(2005, 7, 12));
    MBP_REQUIRE(writeBytes(QStringLiteral(" 2005年 7月 20日の予定.dat"), "\"later\"\r\n"));
    MBP_REQUIRE(c.fire(control::todayCheck));
    QVERIFY(!c.day(20)->hasMemoMark());
    c.now = QDate(2005, 7, 13);
    MBP_REQUIRE(c.fire(control::todayCheck));
    QVERIFY(c.day(20)->hasMemoMark());

    MBP_REQUIRE(writeBytes(QStringLiteral(" 2005年 7月 21日の予定.dat"), "\"by hand\"\r\n"));
    MBP_REQUIRE(c.click(control::nextMonth));
    MBP_REQUIRE(c.click(control::previousMonth));
    QVERIFY(c.day(21)->hasMemoMark());
    QCOMPARE(c.day(21)->toolTip(), QStringLiteral("by hand"));
}

void TestCalendarWindow::accessibleNames()
{
    CalendarDriver c(QDate(2005, 7, 12));
    auto spoken = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    QCOMPARE(spoken(c.day(18)), QStringLiteral("7月18日 海の日"));
    QCOMPARE(spoken(c.day(12)), QStringLiteral("7月12日"));
    QCOMPARE(QAccessible::queryAccessibleInterface(c.day(12))->role(), QAccessible::StaticText);
    QCOMPARE(spoken(c.cell(1)), QString()); // no day there
    MBP_REQUIRE(c.click(control::nextMonth));
    QCOMPARE(spoken(c.day(18)), QStringLiteral("8月18日"));
}

// Whatever the user types into stays where it is: nothing in the calendar takes focus, not by
// a key and not by a click.
void TestCalendarWindow::keysAndClicksTakeNoFocus()
{
    CalendarDriver c(QDate(2005, 7, 12));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    QTest::keyClick(c.window.windowHandle(), Qt::Key_PageDown);
    MBP_REQUIRE(c.click(control::previousMonth));
    QTest::mouseDClick(c.day(20), Qt::RightButton);
    QCOMPARE(c.window.focusWidget(), nullptr);
    const QList<QWidget *> children = c.window.findChildren<QWidget *>();
    for (QWidget *w : children)
        QVERIFY2(w->focusPolicy() == Qt::NoFocus, qPrintable(w->objectName()));
    QCOMPARE(c.window.windowTitle(), QStringLiteral(" 2005年 7月"));
}

// Each button says what it does, and its tooltip names the key that does the same: pressing
// that key goes where clicking the button goes. A button that turns the month names a key.
void TestCalendarWindow::buttonTooltipsNameTheirKeys()
{
    const QDate today(2005, 7, 12);
    QStringList names;
    {
        CalendarDriver c(today);
        const QList<QPushButton *> buttons = c.window.findChildren<QPushButton *>();
        for (const QPushButton *b : buttons)
            names.append(b->objectName());
    }
    QCOMPARE(names.size(), 6);
    for (const QString &name : names) {
        // Away from today's month first, so that going back to it shows too.
        CalendarDriver byClick(today);
        MBP_REQUIRE(byClick.click(control::nextYear));
        MBP_REQUIRE(byClick.click(control::nextMonth));
        const QString before = byClick.title();
        auto *button = byClick.window.findChild<QPushButton *>(name);
        const QString spoken = button->accessibleName();
        const QString tip = button->toolTip();
        QVERIFY2(!spoken.isEmpty() && tip.startsWith(spoken), qPrintable(name + u' ' + tip));
        MBP_REQUIRE(byClick.click(name));
        closeWindow(windows::todo);

        const qsizetype open = tip.lastIndexOf(u'(');
        if (open < 0 || !tip.endsWith(u')')) {
            QVERIFY2(byClick.title() == before, qPrintable(name + QStringLiteral(" names no key")));
            continue;
        }
        // Qt spells Page Up and Page Down "PgUp" and "PgDown".
        QString named = tip.mid(open + 1, tip.size() - open - 2);
        named.replace(QStringLiteral("PageUp"), QStringLiteral("PgUp"));
        named.replace(QStringLiteral("PageDown"), QStringLiteral("PgDown"));
        const QKeySequence key = QKeySequence::fromString(named, QKeySequence::PortableText);
        QVERIFY2(key.count() == 1 && key[0].key() != Qt::Key_unknown, qPrintable(tip));
        CalendarDriver byKey(today);
        QVERIFY(QTest::qWaitForWindowExposed(&byKey.window));
        MBP_REQUIRE(byKey.click(control::nextYear));
        MBP_REQUIRE(byKey.click(control::nextMonth));
        QTest::keyClick(byKey.window.windowHandle(), key[0].key(), key[0].keyboardModifiers());
        QVERIFY2(byClick.title() != before, qPrintable(name));
        QVERIFY2(byKey.title() == byClick.title(),
                 qPrintable(name + u' ' + tip + QStringLiteral(": ") + byKey.title() +
                            QStringLiteral(" by key, ") + byClick.title() +
                            QStringLiteral(" by click")));
    }
}

// A screen reader user presses the button spoken as "メモ" and the to-do memo opens; the month
// stays. (The buttons that turn the month are rows of navigation_data.)
void TestCalendarWindow::memoButtonSaysWhatItDoes()
{
    CalendarDriver c(QDate(2005, 7, 12));
    MBP_REQUIRE(c.click(control::nextYear));
    const QString fault = perform(c, QStringLiteral("say メモ"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(c.title(), QStringLiteral(" 2006年 7月"));
    QVERIFY(topLevel(windows::todo));
    closeWindow(windows::todo);
}

void TestCalendarWindow::dayCellsOfferToOpenTheirMemo_data()
{
    QTest::addColumn<int>("cell"); // in February 2026, which starts on a Sunday
    QTest::addColumn<bool>("showsDay");
    QTest::newRow("a day") << 7 << true;
    QTest::newRow("the last day") << 34 << true;
    QTest::newRow("before the first") << 1 << false;
    QTest::newRow("after the last") << 42 << false;
}

// A screen reader user cannot double-click; the cell's action does the same.
void TestCalendarWindow::dayCellsOfferToOpenTheirMemo()
{
    QFETCH(int, cell);
    QFETCH(bool, showsDay);

    CalendarDriver c(QDate(2026, 2, 1));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(c.cell(cell));
    QVERIFY(iface);
    QAccessibleActionInterface *actions = iface->actionInterface();
    QVERIFY(actions);
    QSignalSpy opened(c.cell(cell), &DayCellWidget::doubleClicked);
    const QString press = QAccessibleActionInterface::pressAction();
    if (showsDay) {
        QCOMPARE(actions->actionNames(), QStringList{press});
        QCOMPARE(actions->localizedActionName(press), QStringLiteral("開く"));
        QVERIFY(!actions->localizedActionDescription(press).isEmpty());
    } else {
        QCOMPARE(actions->actionNames(), QStringList());
    }
    actions->doAction(press);
    QCOMPARE(opened.count(), showsDay ? 1 : 0);
}

// The header reaches over the top of the first row of cells; a double-click there is still
// the cell's.
void TestCalendarWindow::headerLetsClicksThroughToTheCells()
{
    CalendarDriver c(QDate(2026, 2, 1)); // the 1st, a Sunday, in the first row
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    auto *header = c.window.findChild<QLabel *>(control::weekdayHeader);
    DayCellWidget *first = c.day(1);
    const QRect overlap = header->geometry() & first->geometry();
    QVERIFY(!overlap.isEmpty());
    QSignalSpy opened(first, &DayCellWidget::doubleClicked);
    QTest::mouseDClick(c.window.windowHandle(), Qt::LeftButton, {}, overlap.center());
    QCOMPARE(opened.count(), 1);
}

void TestCalendarWindow::dayCellHoldsAtMostTwoCharacters()
{
    DayCellWidget cell;
    cell.setText(QStringLiteral("123"));
    QCOMPARE(cell.text(), QStringLiteral("12"));
    cell.setText(QStringLiteral("31"));
    QCOMPARE(cell.text(), QStringLiteral("31"));
}

// The design leaves a pixel or two around each text; a substitute font with other metrics
// would clip the widest texts.
void TestCalendarWindow::textsFitTheirControls()
{
    CalendarDriver c(QDate(2005, 7, 12));
    auto *header = c.window.findChild<QLabel *>(control::weekdayHeader);
    QVERIFY(header->fontMetrics().horizontalAdvance(header->text()) <= header->width());
    QVERIFY(header->fontMetrics().height() <= header->height() + 2);
    const QFontMetrics cell(c.cell(1)->font());
    QVERIFY(cell.horizontalAdvance(QStringLiteral("28")) <= c.cell(1)->width());
    QVERIFY(cell.ascent() <= c.cell(1)->height());
    const QList<QPushButton *> buttons = c.window.findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) <= b->width() - 4,
                 qPrintable(b->objectName()));
}

// The event loop must end by itself once the calendar closes; a window kind that does not
// count as a last window would leave it running, and the watchdog would end it with 1.
void TestCalendarWindow::closingTheOnlyWindowEndsTheProgram()
{
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    CalendarDriver c(QDate(2005, 7, 12));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    QTimer::singleShot(0, &c.window, &QWidget::close);
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(lastClosed.count(), 1);
}

void TestCalendarWindow::positionRestoredAndSaved()
{
    calendar();
    QCOMPARE(driver->window.pos(), QPoint(0, 0)); // no file yet
    driver->window.move(314, 224);
    driver->window.close();
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("4710,3360\r\n"));

    calendar();
    QCOMPARE(driver->window.pos(), QPoint(314, 224));
    MBP_REQUIRE(writeBytes(stored::positionFile, "0,0\r\n"));
    driver->window.close(); // rewritten although the window did not move
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("4710,3360\r\n"));
}

// 60 px to the left of the screen, enough of the title bar still shows to take hold of it.
void TestCalendarWindow::negativeLeftIsRestored()
{
    MBP_REQUIRE(writeBytes(stored::positionFile, "-900,30\r\n"));
    calendar();
    QCOMPARE(driver->window.pos(), QPoint(-60, 2));
    driver->window.close();
    QCOMPARE(fileBytes(stored::positionFile), QByteArray("-900,30\r\n"));
}

void TestCalendarWindow::positionOffEveryScreenComesBack()
{
    MBP_REQUIRE(writeBytes(stored::positionFile, "300000,30000\r\n"));
    calendar();
    // The nearest place where the whole window shows: the bottom right corner, for a window
    // whose frame is taken to be a 20 px title bar, before it is known.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(driver->window.pos(),
             QPoint(screen.right() + 1 - 95, screen.bottom() + 1 - (84 + 20)));
}

void TestCalendarWindow::storedPositionRescued_data()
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
void TestCalendarWindow::storedPositionRescued()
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
    QCOMPARE(driver->window.pos(), expected);
    driver->window.close();
    QCOMPARE(fileBytes(stored::positionFile),
             QStringLiteral("%1,%2\r\n").arg(expected.x() * 15).arg(expected.y() * 15).toLatin1());
}

void TestCalendarWindow::memoWindowsOpenOnScreen_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QRect>("designed"); // client area
    QTest::newRow("day memo") << windows::dayMemo << QRect(224, 189, 408, 269);
    QTest::newRow("to-do memo") << windows::todo << QRect(671, 30, 347, 275);
}

// At its designed place when that is wholly on the screen (title bar included), else the least
// way onto it: at a device pixel ratio of 2 the screen is half as wide in logical pixels.
void TestCalendarWindow::memoWindowsOpenOnScreen()
{
    QFETCH(QString, window);
    QFETCH(QRect, designed);

    calendar();
    if (window == windows::todo)
        MBP_REQUIRE(driver->openTodo());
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

void TestCalendarWindow::labelsShowTheirWholeText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QDate>("day"); // the one shown, whose date the day memo's heading names
    QTest::newRow("calendar") << windows::calendar << QDate(2005, 7, 12);
    QTest::newRow("day memo") << windows::dayMemo << QDate(2005, 7, 12);
    QTest::newRow("day memo, longest heading") << windows::dayMemo << QDate(2005, 12, 28);
    QTest::newRow("to-do memo") << windows::todo << QDate(2005, 7, 12);
}

// The substitute fonts are wider and taller than the design's in places: every label must
// still show all of its text, inside its own rectangle and under no other control.
void TestCalendarWindow::labelsShowTheirWholeText()
{
    QFETCH(QString, window);
    QFETCH(QDate, day);

    calendar(day);
    if (window == windows::todo)
        MBP_REQUIRE(driver->openTodo());
    else if (window == windows::dayMemo)
        doubleClick(day.day());
    QWidget *w = topLevel(window);
    QVERIFY(w);
    const QList<QLabel *> labels = w->findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
    for (const QLabel *label : labels) {
        if (!label->isVisible())
            continue; // draws nothing, so nothing of it can be cut
        const QString what = label->objectName() + QStringLiteral(" \"") + label->text() + u'"';
        // Its advance and its glyphs' height (a line's height adds leading that draws nothing).
        const QFontMetrics fm = label->fontMetrics();
        QVERIFY2(fm.horizontalAdvance(label->text()) <= label->contentsRect().width() &&
                     fm.tightBoundingRect(label->text()).height() <= label->contentsRect().height(),
                 qPrintable(what + QStringLiteral(" is larger than its label")));
        // The pixels the text really covers, wherever they fall.
        const QRect ink = inkOf(label);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(label->geometry().contains(ink),
                 qPrintable(what + QStringLiteral(" is clipped by its own edges")));
        // Siblings made after it lie on top.
        const QObjectList siblings = label->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            const auto *other = qobject_cast<const QWidget *>(siblings[i]);
            if (other && other->isVisible())
                QVERIFY2(
                    !other->geometry().intersects(ink),
                    qPrintable(what + QStringLiteral(" is covered by ") + other->objectName()));
        }
    }
}

QTEST_MAIN(TestCalendarWindow)
#include "tst_calendar_window.moc"
