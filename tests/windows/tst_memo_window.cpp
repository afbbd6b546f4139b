#include "daily_memo.h"
#include "fonts.h"
#include "todo_memo.h"

#include "file_bytes.h"
#include "injected_faults.h"
#include "scratch_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

const QString july12 = u" 2005年 7月 12日の予定.dat"_s;

} // namespace

// The memo windows on their own: when typed text reaches the disk, what a quit signal keeps,
// and what the user is shown about a memo that may not or could not be written as usual.
class TestMemoWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init();
    void cleanup();

    void steadyTypingReachesTheDisk();
    void shutdownKeepsEachMemoOnce_data();
    void shutdownKeepsEachMemoOnce();
    void readOnlyMemoShowsWhy_data();
    void readOnlyMemoShowsWhy();
    void readOnlyDayGivesWayToAWritableOne();
    void noticeOfAQuietSaveIsShownAtTheClosing();
    void noticeOfAQuietSaveIsReportedAtAQuitSignal();

private:
    std::unique_ptr<DailyMemo> daily();

    std::optional<ScratchFolder> scratch;
    QList<SaveProblem> asked;
};

void TestMemoWindow::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
    asked.clear();
}

void TestMemoWindow::cleanup()
{
    scratch.reset();
}

std::unique_ptr<DailyMemo> TestMemoWindow::daily()
{
    auto memo = std::make_unique<DailyMemo>([this](QWidget *, const SaveProblem &problem) {
        asked.append(problem);
        return SaveChoice::Discard;
    });
    memo->setAttribute(Qt::WA_DeleteOnClose, false);
    memo->show();
    memo->loadDay(2005, 7, 12);
    return memo;
}

// Someone typing without a pause for 8 seconds: what was typed up to about 5 seconds ago is
// on disk while the typing goes on, with no dialog and the cursor where it was.
void TestMemoWindow::steadyTypingReachesTheDisk()
{
    const std::unique_ptr<DailyMemo> memo = daily();
    QPlainTextEdit *box = memo->findChild<QPlainTextEdit *>(u"Text1"_s);
    box->clear();
    QElapsedTimer clock;
    clock.start();
    QString typed;
    qint64 firstOnDisk = -1;
    QString onDisk;
    while (clock.elapsed() < 8000) {
        QTest::keyClick(box, Qt::Key_A);
        typed += u'a';
        QTest::qWait(200);
        if (firstOnDisk < 0 && QFileInfo::exists(july12)) {
            firstOnDisk = clock.elapsed();
            onDisk = QString::fromLatin1(fileBytes(july12));
        }
    }
    QVERIFY2(firstOnDisk >= 0, "nothing reached the disk during 8 s of typing");
    QVERIFY2(firstOnDisk <= 6000, qPrintable(u"first save after %1 ms"_s.arg(firstOnDisk)));
    QCOMPARE(onDisk.left(1), u"\""_s);
    QVERIFY(typed.startsWith(onDisk.mid(1).chopped(3))); // a prefix of what was typed
    QVERIFY(onDisk.size() > 4);
    QCOMPARE(box->textCursor().position(), typed.size());
    QVERIFY(asked.isEmpty());
}

void TestMemoWindow::shutdownKeepsEachMemoOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<QString>("keptIn"); // "here", "state" or "" for the memo file itself

    // clang-format off
    QTest::newRow("storable: saved")                     << u"milk"_s    << false << u""_s;
    QTest::newRow("emoji: next to the memo")             << u"party 🎉"_s << false << u"here"_s;
    QTest::newRow("folder gone: in the state folder")    << u"milk"_s    << true  << u"state"_s;
    // clang-format on
}

// A quit signal keeps each memo, as it is or whole in UTF-8, once: a second signal during
// the shutdown writes nothing more.
void TestMemoWindow::shutdownKeepsEachMemoOnce()
{
    QFETCH(QString, typed);
    QFETCH(bool, folderGone);
    QFETCH(QString, keptIn);

    QVERIFY(QDir().mkdir(u"memos"_s));
    QVERIFY(QDir::setCurrent(u"memos"_s));
    const QTemporaryDir state;
    const QString stateFolder = state.filePath(u"mossbirchpad"_s);
    const std::unique_ptr<DailyMemo> memo = daily();
    memo->findChild<QPlainTextEdit *>(u"Text1"_s)->setPlainText(typed);
    if (folderGone)
        QVERIFY(QDir(scratch->filePath(u"memos"_s)).removeRecursively());

    const QStringList firstReport = memo->saveForShutdown(stateFolder);
    const QStringList second = memo->saveForShutdown(stateFolder);
    QVERIFY(asked.isEmpty());
    QCOMPARE(second, QStringList());
    const QString first = firstReport.join(u'\n');
    const QString recovered = u" 2005年 7月 12日の予定.recovered.txt"_s;
    if (keptIn.isEmpty()) {
        QCOMPARE(firstReport, QStringList());
        QCOMPARE(fileBytes(july12), "\"" + typed.toLatin1() + "\"\r\n");
        return;
    }
    const QString kept = keptIn == u"here"_s ? recovered : stateFolder + u'/' + recovered;
    QVERIFY2(first.contains(kept), qPrintable(first));
    QCOMPARE(fileBytes(kept), typed.toUtf8());
    QCOMPARE(QDir(QFileInfo(kept).path()).entryList({u"*.recovered*"_s}).size(), 1);
}

void TestMemoWindow::readOnlyMemoShowsWhy_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("a day's memo")             << false << QByteArray("\"fixed\"\r\n")               << u"fixed"_s;
    QTest::newRow("the to-do memo")           << true  << QByteArray("#2005-07-02#,\"fixed\"\r\n")  << u"fixed"_s;
    QTest::newRow("a to-do file with a date") << true  << QByteArray("#2005-07-02#\r\n")            << u""_s;
    // clang-format on
}

// A memo whose file may not be written cannot be typed into, and the window says why.
void TestMemoWindow::readOnlyMemoShowsWhy()
{
    QFETCH(bool, todo);
    QFETCH(QByteArray, stored);
    QFETCH(QString, shown);

    const QString name = todo ? u"todo.dat"_s : july12;
    writeBytes(name, stored);
    QCOMPARE(chmod(QFile::encodeName(name).constData(), 0444), 0);
    std::unique_ptr<QWidget> window;
    if (todo) {
        auto *memo = new Todo([] { return QDate(2005, 7, 14); });
        memo->setAttribute(Qt::WA_DeleteOnClose, false);
        memo->Form_Load();
        window.reset(memo);
    } else {
        window = daily();
    }
    window->show();
    QPlainTextEdit *box = window->findChild<QPlainTextEdit *>(u"Text1"_s);
    QCOMPARE(box->toPlainText(), shown);
    QVERIFY(box->isReadOnly());
    QLabel *reason = window->findChild<QLabel *>(u"ReadOnlyReason"_s);
    QVERIFY(reason && reason->isVisible());
    QVERIFY(reason->text().contains(u"読み取り専用"_s));
    QVERIFY(window->close());
    QCOMPARE(fileBytes(name), stored);
}

void TestMemoWindow::readOnlyDayGivesWayToAWritableOne()
{
    writeBytes(july12, "\"fixed\"\r\n");
    QCOMPARE(chmod(QFile::encodeName(july12).constData(), 0444), 0);
    const std::unique_ptr<DailyMemo> memo = daily();
    memo->loadDay(2005, 7, 13);
    QVERIFY(!memo->findChild<QPlainTextEdit *>(u"Text1"_s)->isReadOnly());
    QVERIFY(!memo->findChild<QLabel *>(u"ReadOnlyReason"_s)->isVisible());
}

// A quiet save never opens a dialog; what it had to tell waits for the user's next save.
void TestMemoWindow::noticeOfAQuietSaveIsShownAtTheClosing()
{
    writeBytes(july12, "\"a\"\r\n");
    const std::unique_ptr<DailyMemo> memo = daily();
    QTest::keyClick(memo->findChild<QPlainTextEdit *>(u"Text1"_s), Qt::Key_B);
    failNextDirectorySync = true;
    QVERIFY(QTest::qWaitFor([] { return !failNextDirectorySync; }, 8000));
    QCOMPARE(fileBytes(july12), QByteArray("\"ba\"\r\n"));
    QVERIFY(asked.isEmpty());

    QVERIFY(memo->close());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::NotDurable);
    QVERIFY(memo->close());
    QCOMPARE(asked.size(), 1); // told once
}

void TestMemoWindow::noticeOfAQuietSaveIsReportedAtAQuitSignal()
{
    const std::unique_ptr<DailyMemo> memo = daily();
    QPlainTextEdit *box = memo->findChild<QPlainTextEdit *>(u"Text1"_s);
    QTest::keyClick(box, Qt::Key_B);
    failNextDirectorySync = true;
    QVERIFY(QTest::qWaitFor([] { return !failNextDirectorySync; }, 8000));
    box->insertPlainText(u" 🎉"_s);

    const QStringList report = memo->saveForShutdown(QString());
    QVERIFY(asked.isEmpty());
    QCOMPARE(report.size(), 2);
    QVERIFY2(report[0].contains(u"保存しましたが"_s), qPrintable(report[0]));
    QVERIFY2(report[1].contains(u".recovered.txt"_s), qPrintable(report[1]));
}

QTEST_MAIN(TestMemoWindow)
#include "tst_memo_window.moc"
