/*
 * Builds the calendar window with a clock fixed at 12 July 2005, loads and shows it, and checks
 * that the title names that year and month.
 */
#include "calendar_window.h"
#include "day_cell_widget.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace mbp;

class TestCalendarWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void startsOnToday();
};

void TestCalendarWindow::startsOnToday()
{
    Main w([] { return QDate(2005, 7, 12); });
    w.Form_Load();
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral(" 2005年 7月"));
}

QTEST_MAIN(TestCalendarWindow)
#include "tst_calendar_window.moc"
