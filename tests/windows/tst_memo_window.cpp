#include "memo_folder_here.h"
#include "daily_memo.h"
#include "fonts.h"
#include "todo_memo.h"

#include "fake_timers.h"
#include "file_bytes.h"
#include "injected_faults.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

const QString july12 = u" 2005年 7月 12日の予定.dat"_s;

} // namespace

// The memo windows on their own, showing their open memo: what a quit signal reports, what an
// input method was composing, and what the user is shown about a memo that may not or could
// not be written as usual. When typed text reaches the disk is the open memo's own test.
class TestMemoWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { installFontSubstitutes(); }
    void init();
    void cleanup();

    void shutdownReportsWhereTheMemoWent_data();
    void shutdownReportsWhereTheMemoWent();
    void unstoredMemoSaysWhyOnALineOfItsOwn_data();
    void unstoredMemoSaysWhyOnALineOfItsOwn();
    void unstoredTodoSaysWhyApartFromItsFields();
    void keptTextComesBackAsAVersion();
    void compositionIsStoredLikeTypedText_data();
    void compositionIsStoredLikeTypedText();
    void compositionCommittedDuringDestructionReachesNothing();
    void readOnlyMemoShowsWhy_data();
    void readOnlyMemoShowsWhy();
    void readOnlyDayGivesWayToAWritableOne();
    void noticeOfAQuietSaveIsShownAtTheClosing();
    void noticeOfAQuietSaveIsReportedAtAQuitSignal();

private:
    std::unique_ptr<DailyMemo> daily(MemoJournal journal = {});

    std::optional<ScratchFolder> scratch;
    std::unique_ptr<FakeTimers> timers;
    QList<SaveProblem> asked;
};

void TestMemoWindow::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
    asked.clear();
    timers = std::make_unique<FakeTimers>();
}

void TestMemoWindow::cleanup()
{
    scratch.reset();
}

std::unique_ptr<DailyMemo> TestMemoWindow::daily(MemoJournal journal)
{
    auto memo = std::make_unique<DailyMemo>(hereFolder(),
        [this](QWidget *, const SaveProblem &problem) {
            asked.append(problem);
            return SaveChoice::Discard;
        },
        askReplaceWithMessageBox, std::move(journal), timers.get());
    memo->setAttribute(Qt::WA_DeleteOnClose, false);
    memo->show();
    memo->loadDay(2005, 7, 12);
    return memo;
}

void TestMemoWindow::shutdownReportsWhereTheMemoWent_data()
{
    QTest::addColumn<bool>("withJournal");
    QTest::newRow("in the journal") << true;
    QTest::newRow("no journal: next to the memo") << false;
}

// A quit signal keeps a memo that cannot be stored, and says where on the standard error.
void TestMemoWindow::shutdownReportsWhereTheMemoWent()
{
    QFETCH(bool, withJournal);
    const MemoJournal journal =
        withJournal ? MemoJournal(scratch->filePath(u"state"_s), scratch->path()) : MemoJournal();
    const std::unique_ptr<DailyMemo> memo = daily(journal);
    memo->findChild<QPlainTextEdit *>(u"Text1"_s)->setPlainText(u"party 🎉"_s);

    const QStringList report = memo->saveForShutdown();
    QVERIFY(asked.isEmpty());
    QCOMPARE(memo->saveForShutdown(), QStringList());
    const QString kept = withJournal
                             ? journal.pathFor(july12)
                             : QDir::current().filePath(u" 2005年 7月 12日の予定.recovered.txt"_s);
    QCOMPARE(report.size(), 1);
    QVERIFY2(report[0].contains(u"the memo was kept in "_s + kept), qPrintable(report[0]));
    QVERIFY2(report[0].contains(u"🎉"_s), qPrintable(report[0])); // why, in the user's words
    QCOMPARE(fileBytes(kept), u"party 🎉"_s.toUtf8());
    QVERIFY(!QFileInfo::exists(july12));
}

void TestMemoWindow::unstoredMemoSaysWhyOnALineOfItsOwn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("why");

    // clang-format off
    QTest::newRow("changed elsewhere") << u"mine"_s     << u"changed"_s     << u"ほかで変更"_s;
    QTest::newRow("emoji")             << u"party 🎉"_s << u""_s            << u"「🎉」"_s;
    QTest::newRow("folder gone")       << u"mine"_s     << u"folder gone"_s << u"フォルダーがない"_s;
    // clang-format on
}

// Once what is shown is not in the memo file, the window says so and why, and that it is kept
// in the journal, with no dialog; Ctrl+S asks the question that settles it.
void TestMemoWindow::unstoredMemoSaysWhyOnALineOfItsOwn()
{
    QFETCH(QString, typed);
    QFETCH(QString, trouble);
    QFETCH(QString, why);

    QVERIFY(QDir().mkdir(u"memos"_s));
    const QString folder = scratch->filePath(u"memos"_s);
    const MemoJournal journal(scratch->filePath(u"state"_s), folder);
    const MemoFolder calendar(folder);
    auto memo = std::make_unique<DailyMemo>(calendar,
        [this](QWidget *, const SaveProblem &problem) {
            asked.append(problem);
            return SaveChoice::KeepEditing;
        },
        askReplaceWithMessageBox, journal, timers.get());
    memo->setAttribute(Qt::WA_DeleteOnClose, false);
    memo->show();
    memo->loadDay(2005, 7, 12);
    QLabel *line = memo->findChild<QLabel *>(u"unstoredLine"_s);
    QVERIFY(line && !line->isVisible());
    if (trouble == u"changed"_s)
        writeBytes(folder + u'/' + july12, "\"theirs\"\r\n");
    if (trouble == u"folder gone"_s)
        QVERIFY(QDir().rename(folder, scratch->filePath(u"moved"_s)));
    memo->findChild<QPlainTextEdit *>(u"Text1"_s)->insertPlainText(typed);
    timers->advanceBy(2500);

    QVERIFY(asked.isEmpty());
    QVERIFY(line->isVisible());
    QVERIFY2(line->text().contains(why), qPrintable(line->text()));
    QVERIFY2(line->text().contains(u"控え"_s), qPrintable(line->text()));
    QVERIFY(line->toolTip().contains(u"Ctrl+S"_s));
    QCOMPARE(fileBytes(journal.pathFor(july12)), typed.toUtf8());
    // Apart from the version line, which may show at the same time. (A read-only memo, whose
    // reason has the same place, takes no typing.)
    QVERIFY(!memo->findChild<QWidget *>(u"versionLine"_s)->geometry().intersects(line->geometry()));
    QVERIFY(memo->rect().contains(line->geometry()));

    // Shortcuts reach the active window only, as on a desktop.
    memo->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(memo.get()));
    QTest::keyClick(memo.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(asked.size(), 1);
    QVERIFY(line->isVisible()); // the user went back to editing: still kept, still said
}

// The to-do window has its own row for the line, clear of the heading, the date field, the
// memo box and the version line.
void TestMemoWindow::unstoredTodoSaysWhyApartFromItsFields()
{
    const MemoJournal journal(scratch->filePath(u"state"_s), scratch->path());
    Todo todo([] { return QDate(2005, 7, 14); }, hereFolder(),
              [this](QWidget *, const SaveProblem &problem) {
                  asked.append(problem);
                  return SaveChoice::Discard;
              },
              askReplaceWithMessageBox, journal, timers.get());
    todo.setAttribute(Qt::WA_DeleteOnClose, false);
    todo.Form_Load();
    todo.show();
    todo.findChild<QPlainTextEdit *>(u"Text1"_s)->insertPlainText(u"party 🎉"_s);
    timers->advanceBy(2500);
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(journal.pathFor(u"todo.dat"_s)), u"party 🎉"_s.toUtf8());
    const QLabel *line = todo.findChild<QLabel *>(u"unstoredLine"_s);
    QVERIFY(line->isVisible());
    QVERIFY2(line->text().contains(u"「🎉」"_s), qPrintable(line->text()));
    QVERIFY(todo.rect().contains(line->geometry()));
    for (const QString &other :
         {u"Label1"_s, u"Label2"_s, u"Text1"_s, u"Text2"_s, u"versionLine"_s}) {
        const QWidget *w = todo.findChild<QWidget *>(other);
        QVERIFY2(w && !w->geometry().intersects(line->geometry()), qPrintable(other));
    }
}

// What a crash left in the journal shows, without a question, as another version of the
// memo, described as typed and not stored, and can be taken into the memo.
void TestMemoWindow::keptTextComesBackAsAVersion()
{
    writeBytes(july12, "\"stored\"\r\n");
    const MemoJournal journal(scratch->filePath(u"state"_s), scratch->path());
    QVERIFY(journal.write(QDir::current().filePath(july12), u"typed 🎉"_s).ok());
    const std::unique_ptr<DailyMemo> memo = daily(journal);
    QPlainTextEdit *box = memo->findChild<QPlainTextEdit *>(u"Text1"_s);
    QCOMPARE(box->toPlainText(), u"stored"_s);
    QVERIFY(asked.isEmpty());
    QVERIFY(memo->findChild<QWidget *>(u"versionLine"_s)->isVisible());
    QVERIFY(memo->findChild<QLabel *>(u"versionCount"_s)->text().contains(u"1 件"_s));

    QTest::mouseClick(memo->findChild<QPushButton *>(u"showVersions"_s), Qt::LeftButton);
    auto *viewer = memo->findChild<QWidget *>(u"VersionViewer"_s);
    QVERIFY(viewer);
    const QListWidget *list = viewer->findChild<QListWidget *>(u"versions"_s);
    QCOMPARE(list->count(), 1);
    QVERIFY2(list->item(0)->text().contains(u"保存されていなかった"_s),
             qPrintable(list->item(0)->text()));
    // Shown against the memo: the memo's line that the journal lacks, and the typed one.
    QCOMPARE(viewer->findChild<QPlainTextEdit *>(u"versionText"_s)->toPlainText(),
             u"- stored\n+ typed 🎉"_s);
    QTest::mouseClick(viewer->findChild<QPushButton *>(u"takeInVersion"_s), Qt::LeftButton);
    QCOMPARE(box->toPlainText(), u"stored\ntyped 🎉"_s);

    // What the box shows now goes to the journal, which is no other version of it: the viewer
    // and the version line both still have the kept one alone.
    timers->advanceBy(2500);
    QCOMPARE(fileBytes(journal.pathFor(july12)), u"stored\ntyped 🎉"_s.toUtf8());
    memo->recountVersions(); // as when the folder changed
    QCOMPARE(list->count(), 1);
    QVERIFY(memo->findChild<QLabel *>(u"versionCount"_s)->text().contains(u"1 件"_s));
}

void TestMemoWindow::compositionIsStoredLikeTypedText_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closing the window") << u"close"_s;
    QTest::newRow("switching the day") << u"switch"_s;
    QTest::newRow("a quit signal") << u"quit"_s;
}

// What an input method is still composing is stored as if it had been typed, also with an
// input method that would drop it.
void TestMemoWindow::compositionIsStoredLikeTypedText()
{
    QFETCH(QString, how);
    const std::unique_ptr<DailyMemo> memo = daily();
    QPlainTextEdit *box = memo->findChild<QPlainTextEdit *>(u"Text1"_s);
    QTest::keyClicks(box, u"to "_s);
    QInputMethodEvent composing(u"にほん"_s, {});
    QCoreApplication::sendEvent(box, &composing);
    QCOMPARE(box->toPlainText(), u"to "_s); // not typed yet

    if (how == u"close"_s)
        QVERIFY(memo->close());
    else if (how == u"switch"_s)
        QVERIFY(memo->loadDay(2005, 7, 13));
    else
        QCOMPARE(memo->saveForShutdown(), QStringList());
    QVERIFY(asked.isEmpty());
    QCOMPARE(fileBytes(july12), QByteArray("\"to \x82\xC9\x82\xD9\x82\xF1\"\r\n")); // に ほ ん
}

namespace {

// What an input method does when the widget that holds its composition loses the focus:
// it commits the composition.
class CommitsAtFocusOut : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            QInputMethodEvent commit;
            commit.setCommitString(u"にほん"_s);
            QCoreApplication::sendEvent(watched, &commit);
        }
        return false;
    }
};

} // namespace

// A window being destroyed loses the focus after its own parts are gone; the input method's
// commit that follows must reach none of them.
void TestMemoWindow::compositionCommittedDuringDestructionReachesNothing()
{
    std::unique_ptr<DailyMemo> memo = daily();
    memo->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(memo.get()));
    QPlainTextEdit *box = memo->findChild<QPlainTextEdit *>(u"Text1"_s);
    QVERIFY(box->hasFocus());
    CommitsAtFocusOut inputMethod;
    box->installEventFilter(&inputMethod);
    bool changedDuringDestruction = false;
    QObject::connect(box, &QPlainTextEdit::textChanged, box,
                     [&changedDuringDestruction] { changedDuringDestruction = true; });
    memo.reset();
    QVERIFY(changedDuringDestruction); // the commit did arrive, and harmed nothing
    timers->advanceBy(6000);
    QVERIFY(!QFileInfo::exists(july12));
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
        auto *memo = new Todo([] { return QDate(2005, 7, 14); }, hereFolder());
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
    timers->advanceBy(2500);
    QVERIFY(!failNextDirectorySync);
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
    timers->advanceBy(2500);
    QVERIFY(!failNextDirectorySync);
    box->insertPlainText(u" 🎉"_s);

    const QStringList report = memo->saveForShutdown();
    QVERIFY(asked.isEmpty());
    QCOMPARE(report.size(), 2);
    QVERIFY2(report[0].contains(u"保存しましたが"_s), qPrintable(report[0]));
    QVERIFY2(report[1].contains(u".recovered.txt"_s), qPrintable(report[1]));
}

QTEST_MAIN(TestMemoWindow)
#include "tst_memo_window.moc"
