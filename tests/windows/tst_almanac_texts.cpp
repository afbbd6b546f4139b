// The almanac of a day (旧暦, 六曜, solar term) where it costs the window nothing: the last line
// of a day cell's tooltip and of its spoken description, and of the memo heading's tooltip.
// The 旧暦 dates follow from the new moons of 2026-12-09, 2027-01-08 and 2027-02-07 in Japan.
#include "memo_folder_here.h"
#include "calendar_window.h"
#include "daily_memo.h"
#include "day_cell_widget.h"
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

// The tooltip Qt shows when the pointer rests on the middle of widget.
QString shownToolTip(QWidget *widget)
{
    QToolTip::hideText();
    const QPoint middle = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

QString spokenDescription(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Description);
}

} // namespace

class TestAlmanacTexts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init()
    {
        scratch.emplace();
        QVERIFY(scratch->isReady());
    }
    void cleanup() { closeWindow(windows::dayMemo); }
    void dayCell_data();
    void dayCell();
    void cellWithoutDayTellsNothing();
    void followsTheShownMonth();
    void memoHeading();

private:
    std::optional<ScratchFolder> scratch;
};

void TestAlmanacTexts::dayCell_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("day"); // of today's month
    QTest::addColumn<QString>("told");
    // clang-format off
    QTest::newRow("plain day, first of a 旧暦 month") << QDate(2026, 12, 13) << 9  << "旧暦11月1日 大安";
    QTest::newRow("solar term")                 << QDate(2026, 12, 13) << 22 << "旧暦11月14日 赤口 冬至";
    QTest::newRow("today")                      << QDate(2026, 12, 13) << 13 << "旧暦11月5日 先負";
    QTest::newRow("new moon at 00:56 in Japan") << QDate(2027, 2, 1)   << 7  << "旧暦1月1日 先勝";
    QTest::newRow("holiday first")              << QDate(2027, 2, 1)   << 11 << "建国記念日\n旧暦1月5日 大安";
    QTest::newRow("after the computed years")   << QDate(2101, 1, 5)   << 1  << "元日";
    // clang-format on
}

void TestAlmanacTexts::dayCell()
{
    QFETCH(QDate, today);
    QFETCH(int, day);
    QFETCH(QString, told);
    CalendarDriver calendar(today);
    DayCellWidget *cell = calendar.day(day);
    QVERIFY(cell);
    QCOMPARE(shownToolTip(cell), told);
    QCOMPARE(spokenDescription(cell), told);
}

void TestAlmanacTexts::cellWithoutDayTellsNothing()
{
    CalendarDriver calendar(QDate(2026, 12, 13)); // December 2026 begins on a Tuesday
    DayCellWidget *monday = calendar.cell(1);
    QVERIFY(monday->text().isEmpty());
    QCOMPARE(shownToolTip(monday), QString());
    QCOMPARE(spokenDescription(monday), QString());
}

void TestAlmanacTexts::followsTheShownMonth()
{
    CalendarDriver calendar(QDate(2026, 12, 13));
    QCOMPARE(shownToolTip(calendar.day(9)), QStringLiteral("旧暦11月1日 大安"));
    calendar.click(control::nextMonth);
    QCOMPARE(shownToolTip(calendar.day(9)), QStringLiteral("旧暦12月2日 先勝"));
    QCOMPARE(spokenDescription(calendar.day(9)), QStringLiteral("旧暦12月2日 先勝"));
}

void TestAlmanacTexts::memoHeading()
{
    auto *memo = new DailyMemo(hereFolder());
    memo->show();
    auto *heading = memo->findChild<QLabel *>(control::memoHeading);
    QVERIFY(memo->loadDay(2027, 2, 7));
    QCOMPARE(shownToolTip(heading), QStringLiteral("2027年2月7日（日） 令和9年\n旧暦1月1日 先勝"));
    QVERIFY(memo->loadDay(2026, 12, 22));
    QCOMPARE(shownToolTip(heading),
             QStringLiteral("2026年12月22日（火） 令和8年\n旧暦11月14日 赤口 冬至"));
    QVERIFY(memo->loadDay(1850, 7, 4));
    QCOMPARE(shownToolTip(heading), QStringLiteral("1850年7月4日（木）"));
}

QTEST_MAIN(TestAlmanacTexts)
#include "tst_almanac_texts.moc"
