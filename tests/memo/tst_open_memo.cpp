/*
 * Tests of OpenMemo's timing and its questions, run on the session's fake timers. A quiet save
 * comes two seconds after typing pauses, and steady typing is stored five seconds after the first
 * keystroke. settle asks a callback for a SaveChoice per problem and returns whether all is
 * settled. storeForQuit returns one QuitNote per memo it could not fully keep, and only on its
 * first call. A save whose directory sync fails is reported later as NotDurable, once.
 */
#include "daily_memo_file.h"
#include "memo_versions.h"
#include "open_memo.h"
#include "todo_file.h"

#include "fake_timers.h"
#include "file_bytes.h"
#include "injected_faults.h"
#include "open_memo_session.h"
#include "scratch_folder.h"
#include "small_file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

using namespace open_memo;

// The open memo on a clock of the test's own: when typed text reaches the memo file, what the
// user is asked, and what a quit keeps.
class TestOpenMemo : public QObject, private OpenMemoSession {
    Q_OBJECT
private Q_SLOTS:
    void init() { beginSession(); }
    void cleanup() { endSession(); }

    void quietSaveComesTwoSecondsAfterThePause_data();
    void quietSaveComesTwoSecondsAfterThePause();
    void steadyTypingIsStoredFiveSecondsAfterTheFirstKeystroke();
    void settling_data();
    void settling();
    void quitKeepsEachMemoOnce_data();
    void quitKeepsEachMemoOnce();
    void noticeOfAQuietSaveIsToldAtTheNextSave();
};

void TestOpenMemo::quietSaveComesTwoSecondsAfterThePause_data()
{
    QTest::addColumn<bool>("todoMemo");
    QTest::newRow("a day's memo") << false;
    QTest::newRow("the to-do memo") << true;
}

void TestOpenMemo::quietSaveComesTwoSecondsAfterThePause()
{
    QFETCH(bool, todoMemo);
    QString path;
    // The to-do memo saves with the date 14 July 2005, which shows up as the dated field of its
    // stored line.
    if (todoMemo) {
        todo.emplace(*memoFolder);
        todo->load();
        path = memos + u"/todo.dat"_s;
        memo->open(&*todo, [this](const QString &text, const SaveConsent &consent) {
            return todo->save(QDate(2005, 7, 14), text, consent);
        });
    } else {
        openDay();
        path = memoPath();
    }
    QSignalSpy saved(memo.get(), &OpenMemo::saved);
    type(u"a"_s);
    timers->advanceTo(1000);
    // The keystroke at 1000 ms restarts the pause. The save due at 2000 ms moves to 3000 ms, so
    // nothing exists at 2500 ms and "ab" exists at 3500 ms.
    type(u"b"_s); // the pause starts again
    timers->advanceTo(2500);
    QVERIFY2(!QFileInfo::exists(path), "stored before the typing paused for 2 s");
    timers->advanceTo(3500);
    QCOMPARE(fileBytes(path), todoMemo ? "#2005-07-14#,\"ab\"\r\n" : "\"ab\"\r\n");
    QCOMPARE(saved.size(), 1);
    QVERIFY(!memo->unstored());
}

void TestOpenMemo::steadyTypingIsStoredFiveSecondsAfterTheFirstKeystroke()
{
    openDay();
    qint64 firstOnDisk = -1;
    QByteArray onDisk;
    // Keys come every 200 ms, so the typing never pauses for 2 s and the 5 s limit decides.
    // Keystrokes at 0 to 4800 ms make 25 a's, and they reach the disk at 5000 ms.
    while (timers->now() < 8000) {
        type(u"a"_s);
        timers->advanceBy(200);
        if (firstOnDisk < 0 && QFileInfo::exists(memoPath())) {
            firstOnDisk = timers->now();
            onDisk = fileBytes(memoPath());
        }
    }
    QCOMPARE(firstOnDisk, 5000);
    QCOMPARE(onDisk, "\"" + QByteArray(25, 'a') + "\"\r\n");
}

void TestOpenMemo::settling_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("journalKept");

    // clang-format off
    QTest::newRow("keep editing: kept in the journal") << int(SaveChoice::KeepEditing) << false << QByteArray("<cannot open>") << true;
    QTest::newRow("discard: the journal goes too")     << int(SaveChoice::Discard)     << true  << QByteArray("<cannot open>") << false;
    QTest::newRow("save anyway: stored, journal gone") << int(SaveChoice::SaveAnyway)  << true  << QByteArray("\"party ?\"\r\n") << false;
    // clang-format on
}

void TestOpenMemo::settling()
{
    QFETCH(int, answer);
    QFETCH(bool, settled);
    QFETCH(QByteArray, stored);
    QFETCH(bool, journalKept);

    openDay();
    type(u"party 🎉"_s);
    timers->advanceBy(2500);
    QList<SaveProblem> asked;
    // Every problem put to the callback is recorded. There must be exactly one, Unencodable.
    const bool done = memo->settle([&](const SaveProblem &problem) {
        asked.append(problem);
        return SaveChoice(answer);
    });
    QCOMPARE(done, settled);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
    QCOMPARE(fileBytes(memoPath()), stored);
    QCOMPARE(QFileInfo::exists(journalPath()), journalKept);
    // The memo stays unstored only in the row whose journal is kept.
    QCOMPARE(memo->unstored().has_value(), journalKept);
}

void TestOpenMemo::quitKeepsEachMemoOnce_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<QString>("typed");

    // clang-format off
    QTest::newRow("storable: saved")     << int(Trouble::None)       << u"milk"_s;
    QTest::newRow("emoji: journaled")    << int(Trouble::Emoji)      << u"party 🎉"_s;
    QTest::newRow("folder gone: journaled") << int(Trouble::FolderGone) << u"milk"_s;
    // clang-format on
}

void TestOpenMemo::quitKeepsEachMemoOnce()
{
    QFETCH(int, trouble);
    QFETCH(QString, typed);

    openDay();
    bringAbout(Trouble(trouble));
    // Quitting at once tests storeForQuit itself, not a save the timers would have made.
    shown = typed; // typed a moment ago: no timer has fired
    memo->edited();
    const QList<OpenMemo::QuitNote> first = memo->storeForQuit();
    // A second call returns nothing. The 6 s advance that follows must not write again either.
    QCOMPARE(memo->storeForQuit().size(), 0);
    timers->advanceBy(6000);
    if (Trouble(trouble) == Trouble::None) {
        QCOMPARE(first.size(), 0);
        QCOMPARE(fileBytes(memoPath()), "\"" + typed.toUtf8() + "\"\r\n");
        QVERIFY(!QFileInfo::exists(journalPath()));
        return;
    }
    QCOMPARE(first.size(), 1);
    // The note names the journal that holds the text.
    QCOMPARE(first[0].keptIn, std::optional<QString>(journalPath()));
    QCOMPARE(fileBytes(journalPath()), typed.toUtf8());
}

void TestOpenMemo::noticeOfAQuietSaveIsToldAtTheNextSave()
{
    openDay();
    type(u"b"_s);
    // The flag is consumed by the save: it is cleared afterwards, while the file still holds the
    // text.
    failNextDirectorySync = true;
    timers->advanceBy(2500);
    QVERIFY(!failNextDirectorySync);
    QCOMPARE(fileBytes(memoPath()), "\"b\"\r\n");
    QList<SaveProblem> asked;
    auto note = [&](const SaveProblem &problem) {
        asked.append(problem);
        return SaveChoice::KeepEditing;
    };
    // The first settle reports NotDurable. The second has nothing left to ask, yet still returns
    // true.
    QVERIFY(memo->settle(note));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::NotDurable);
    QVERIFY(memo->settle(note));
    QCOMPARE(asked.size(), 1);

    type(u"c"_s);
    failNextDirectorySync = true;
    timers->advanceBy(2500);
    const QList<OpenMemo::QuitNote> notes = memo->storeForQuit();
    QCOMPARE(notes.size(), 1);
    QCOMPARE(notes[0].problem.kind, SaveProblem::Kind::NotDurable);
    // A NotDurable note at quit names no journal, since the text is already in the file.
    QVERIFY(!notes[0].keptIn);
}

QTEST_GUILESS_MAIN(TestOpenMemo)
#include "tst_open_memo.moc"
