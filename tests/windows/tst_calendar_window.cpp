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
    void initTestCase() { installFontSubstitutes(); }
    void init() { QVERIFY(fixture.begin()); }
    void cleanup() { fixture.end(); }
    void layout_data();
    void layout();
    void fontsResolveToInstalledFamilies();
    void startsOnToday();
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
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();

private:
    Main *calendar(QDate day = QDate(2005, 7, 14)) { return fixture.start(day); }
    void doubleClick(int day) { fixture.driver->doubleClickDay(day); }

    CalendarFixture fixture;
};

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
        MBP_REQUIRE(fixture.driver->openTodo());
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
