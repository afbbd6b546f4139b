/*
 * Times how long a memo of about one megabyte takes to open, scroll through and close in the memo
 * window. initTestCase moves into a temporary folder, so the memo file the benchmark writes lands
 * there. The data function supplies four memos, each built by repeating one unit, with or without
 * line breaks. openScrollClose builds and saves the memo through DailyMemoFile before timing
 * anything, so only the window's work is measured: opening, twenty scroll steps and closing, each
 * timed on its own.
 */
#include "daily_memo.h"
#include "fonts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace mbp;

// How long a big memo takes to open, scroll through and close (which saves it). A program
// that stays open all day must not freeze on a memo someone pasted a log into.
class BenchMemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void openScrollClose_data();
    void openScrollClose();

private:
    QTemporaryDir dir;
};

void BenchMemo::initTestCase()
{
    installFontSubstitutes();
    // Later MemoFolder(QDir::currentPath()) points into the temporary folder, so nothing is
    // written outside it.
    QVERIFY(QDir::setCurrent(dir.path()));
}

void BenchMemo::openScrollClose_data()
{
    QTest::addColumn<QString>("unit");   // repeated to 1 MB
    QTest::addColumn<int>("lineLength"); // 0: no line break at all

    QTest::newRow("Japanese, one line") << QStringLiteral("予定") << 0;
    QTest::newRow("Japanese, lines of 80") << QStringLiteral("予定") << 80;
    QTest::newRow("ASCII words, one line") << QStringLiteral("memo ") << 0;
    QTest::newRow("ASCII without a blank") << QStringLiteral("x") << 0;
}

void BenchMemo::openScrollClose()
{
    QFETCH(QString, unit);
    QFETCH(int, lineLength);
    // This gives a rough byte count of one per ASCII character and two otherwise, so "予定" with no
    // breaks stops at 524,288 characters.
    const int bytesPerCharacter = unit[0].unicode() < 0x80 ? 1 : 2;
    QString memo;
    while (memo.size() * bytesPerCharacter < 1024 * 1024) {
        memo += unit;
        if (lineLength && memo.size() % lineLength == 0)
            memo += u'\n';
    }
    const MemoFolder memos(QDir::currentPath());
    DailyMemoFile file(2005, 7, 12, memos);
    file.load();
    // save returns no value when it succeeds.
    QVERIFY(!file.save(memo).has_value());

    // The body runs once, and step.restart() returns the time since the previous mark, which
    // splits the run into three timings.
    QBENCHMARK_ONCE
    {
        QElapsedTimer step;
        step.start();
        auto *window = new DailyMemo(memos);
        window->show();
        window->loadDay(2005, 7, 12);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCoreApplication::processEvents();
        const qint64 opened = step.restart();

        auto *box = window->findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
        QScrollBar *bar = box->verticalScrollBar();
        for (int i = 0; i < 20; ++i) {
            // Because i runs from 0 to 19, the twenty positions go evenly from the top to the
            // bottom, for example 0, 1000, … 19000 for a maximum of 19000.
            bar->setValue(bar->maximum() * i / 19);
            QCoreApplication::processEvents();
        }
        const qint64 scrolled = step.restart();

        QVERIFY(window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const qint64 closed = step.restart();
        qInfo("open %lld ms, scroll %lld ms, close %lld ms", opened, scrolled, closed);
    }
}

QTEST_MAIN(BenchMemo)
#include "bench_memo.moc"
