#include "memo_folder_here.h"
#include "calendar_window.h"
#include "daily_memo.h"
#include "fonts.h"

#include "calendar_driver.h"
#include "scratch_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <optional>

using namespace mbp;

namespace {

// The tooltip shown for the pointer at a point of the window. As Qt does, the request goes to
// the widget under the pointer and on to its parents.
QString toolTipAt(QWidget &window, QPoint pointer)
{
    QToolTip::hideText();
    QWidget *under = window.childAt(pointer);
    QWidget *target = under ? under : &window;
    QHelpEvent help(QEvent::ToolTip, target->mapFrom(&window, pointer),
                    window.mapToGlobal(pointer));
    QApplication::sendEvent(target, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

// The shown month and day with their era: where the title bar has no room for the title, and
// for the forms that ask for the Japanese year.
class TestEraTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void calendarNamesItsMonth_data();
    void calendarNamesItsMonth();
    void memoHeadingNamesItsDay_data();
    void memoHeadingNamesItsDay();
    void headerTooltipShowsUnderThePointer_data();
    void headerTooltipShowsUnderThePointer();

private:
    std::optional<ScratchFolder> scratch;
};

void TestEraTexts::initTestCase()
{
    installFontSubstitutes();
}

void TestEraTexts::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestEraTexts::cleanup()
{
    closeWindow(windows::dayMemo);
}

void TestEraTexts::calendarNamesItsMonth_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("month");

    // clang-format off
    QTest::newRow("at start")            << QDate(2026, 12, 13) << QStringList{}
                                         << "2026年12月（令和8年）";
    QTest::newRow("a month back")        << QDate(2026, 12, 13) << QStringList{control::previousMonth}
                                         << "2026年11月（令和8年）";
    QTest::newRow("into Heisei by year") << QDate(2019, 5, 13)  << QStringList{control::previousYear}
                                         << "2018年5月（平成30年）";
    QTest::newRow("back over Reiwa's start") << QDate(2019, 5, 13) << QStringList{control::previousMonth}
                                         << "2019年4月（平成31年）";
    QTest::newRow("back to today")       << QDate(2019, 5, 13)
                                         << QStringList{control::previousYear, control::currentMonth}
                                         << "2019年5月（令和元年）";
    // clang-format on
}

void TestEraTexts::calendarNamesItsMonth()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, buttons);
    QFETCH(QString, month);

    CalendarDriver calendar(today);
    for (const QString &name : buttons)
        MBP_REQUIRE(calendar.click(name));
    auto *header = calendar.window.findChild<QLabel *>(control::weekdayHeader);
    QCOMPARE(header->text(), "月火水木金土日");
    QCOMPARE(toolTipAt(calendar.window, QPoint(40, 4)), month);
    // What a screen reader reads as the window's description.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(&calendar.window);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Description), month);
}

void TestEraTexts::memoHeadingNamesItsDay_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("date");

    // clang-format off
    QTest::newRow("Christmas Eve 2026") << QDate(2026, 12, 24)
                                        << " 2026年 12月 24日の予定" << "2026年12月24日（木） 令和8年";
    QTest::newRow("first day of Reiwa") << QDate(2019, 5, 1)
                                        << " 2019年 5月 1日の予定"   << "2019年5月1日（水） 令和元年";
    QTest::newRow("before Meiji")       << QDate(1850, 7, 4)
                                        << " 1850年 7月 4日の予定"   << "1850年7月4日（木）";
    // clang-format on
}

void TestEraTexts::memoHeadingNamesItsDay()
{
    QFETCH(QDate, day);
    QFETCH(QString, heading);
    QFETCH(QString, date);

    auto *memo = new DailyMemo(hereFolder());
    memo->show();
    // Another day first: the texts must follow the day shown, not the first one.
    QVERIFY(memo->loadDay(2000, 1, 1));
    QVERIFY(memo->loadDay(day.year(), day.month(), day.day()));
    auto *label = memo->findChild<QLabel *>(control::memoHeading);
    QCOMPARE(label->text(), heading);
    QCOMPARE(label->toolTip(), date);
    QCOMPARE(label->accessibleDescription(), date);
}

void TestEraTexts::headerTooltipShowsUnderThePointer_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QString>("tip");

    // December 2026 begins on a Tuesday; the 9th is a plain Wednesday in the second row.
    // clang-format off
    QTest::newRow("over the header's letters")       << QPoint(40, 4)  << "2026年12月（令和8年）";
    QTest::newRow("over the header's right end")     << QPoint(90, 6)  << "2026年12月（令和8年）";
    QTest::newRow("over a plain day below: its own") << QPoint(37, 25) << "旧暦11月1日 大安";
    // clang-format on
}

// The tooltip goes, as Qt sends it, to the widget under the pointer and on to its parents.
void TestEraTexts::headerTooltipShowsUnderThePointer()
{
    QFETCH(QPoint, pointer);
    QFETCH(QString, tip);
    CalendarDriver calendar(QDate(2026, 12, 13));
    QVERIFY(QTest::qWaitForWindowExposed(&calendar.window));
    QCOMPARE(toolTipAt(calendar.window, pointer), tip);
}

QTEST_MAIN(TestEraTexts)
#include "tst_era_texts.moc"
