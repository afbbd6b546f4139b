#include "daily_memo_file.h"
#include "memo_versions.h"
#include "open_memo.h"
#include "todo_file.h"

#include "fake_timers.h"
#include "file_bytes.h"
#include "injected_faults.h"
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

namespace {

const QString July12 = u" 2005年 7月 12日の予定.dat"_s;

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// How the memo file comes to refuse what is typed.
enum class Trouble { None, ChangedElsewhere, Emoji, FolderGone, WriteFails };

} // namespace

// The open memo on a clock of the test's own: when typed text reaches the memo file or the
// journal, what the user is asked, and what a quit keeps.
class TestOpenMemo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void quietSaveComesTwoSecondsAfterThePause_data();
    void quietSaveComesTwoSecondsAfterThePause();
    void steadyTypingIsStoredFiveSecondsAfterTheFirstKeystroke();
    void whatTheFileCannotTakeGoesToTheJournal_data();
    void whatTheFileCannotTakeGoesToTheJournal();
    void fullOrReadOnlyDiskKeepsTheTextInTheJournal_data();
    void fullOrReadOnlyDiskKeepsTheTextInTheJournal();
    void journalGoesOnceTheFileHoldsTheText();
    void settling_data();
    void settling();
    void openingFindsWhatWasKept_data();
    void openingFindsWhatWasKept();
    void quitKeepsEachMemoOnce_data();
    void quitKeepsEachMemoOnce();
    void noticeOfAQuietSaveIsToldAtTheNextSave();

private:
    void openDay(); // 12 July 2005 in the memos folder
    void type(const QString &keys);
    void bringAbout(Trouble trouble);
    QString memoPath() const { return memos + u'/' + July12; }
    QString journalPath() const { return journal.pathFor(memoPath()); }

    std::optional<ScratchFolder> scratch;
    QString memos;
    std::optional<MemoFolder> memoFolder;
    QString state;
    MemoJournal journal;
    std::unique_ptr<FakeTimers> timers; // made afresh for each test, with the memo
    QString shown;                      // what the window would show
    std::optional<DailyMemoFile> day;
    std::optional<TodoFile> todo;
    std::unique_ptr<OpenMemo> memo;
    mode_t umaskBefore = 0;
};

void TestOpenMemo::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
    QVERIFY(QDir().mkdir(u"memos"_s));
    memos = scratch->filePath(u"memos"_s);
    memoFolder.emplace(memos);
    state = scratch->filePath(u"state/mossbirchpad"_s);
    journal = MemoJournal(state, memos);
    shown.clear();
    // Private whatever the umask: the loosest there is.
    umaskBefore = ::umask(0);
    timers = std::make_unique<FakeTimers>();
    memo = std::make_unique<OpenMemo>(*timers, journal, [this] { return shown; });
}

void TestOpenMemo::cleanup()
{
    memo.reset();
    timers.reset();
    day.reset();
    todo.reset();
    ::umask(umaskBefore);
    scratch.reset();
}

void TestOpenMemo::openDay()
{
    day.emplace(2005, 7, 12, *memoFolder);
    shown = day->load();
    memo->open(&*day, [this](const QString &text, const SaveConsent &consent) {
        return day->save(text, consent);
    });
}

void TestOpenMemo::type(const QString &keys)
{
    shown += keys;
    memo->edited();
}

void TestOpenMemo::bringAbout(Trouble trouble)
{
    switch (trouble) {
    case Trouble::None:
    case Trouble::Emoji:
        break;
    case Trouble::ChangedElsewhere:
        writeBytes(memoPath(), "\"theirs\"\r\n");
        break;
    case Trouble::FolderGone:
        QVERIFY(QDir().rename(memos, scratch->filePath(u"moved"_s)));
        break;
    case Trouble::WriteFails:
        failNextSync = true;
        break;
    }
}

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
    type(u"b"_s); // the pause starts again
    timers->advanceTo(2500);
    QVERIFY2(!QFileInfo::exists(path), "stored before the typing paused for 2 s");
    timers->advanceTo(3500);
    QCOMPARE(fileBytes(path), todoMemo ? "#2005-07-14#,\"ab\"\r\n" : "\"ab\"\r\n");
    QCOMPARE(saved.size(), 1);
    QVERIFY(!memo->unstored());
}

// Someone typing without a pause: what was typed up to the fifth second is on disk then.
void TestOpenMemo::steadyTypingIsStoredFiveSecondsAfterTheFirstKeystroke()
{
    openDay();
    qint64 firstOnDisk = -1;
    QByteArray onDisk;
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

void TestOpenMemo::whatTheFileCannotTakeGoesToTheJournal_data()
{
    QTest::addColumn<int>("trouble");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("cause");

    using K = SaveProblem::Kind;
    // clang-format off
    QTest::newRow("changed elsewhere") << int(Trouble::ChangedElsewhere) << u"mine"_s    << int(K::ChangedElsewhere) << int(FileError::None);
    QTest::newRow("emoji")             << int(Trouble::Emoji)            << u"party 🎉"_s << int(K::Unencodable)      << int(FileError::None);
    QTest::newRow("folder gone")       << int(Trouble::FolderGone)       << u"mine"_s    << int(K::CannotWrite)      << int(FileError::FolderGone);
    QTest::newRow("disk fails")        << int(Trouble::WriteFails)       << u"mine"_s    << int(K::CannotWrite)      << int(FileError::Other);
    // clang-format on
}

// Within 2 s of a pause and 5 s of the first keystroke, whatever the memo file's state; the
// memo file itself is left as it is, and the memo says why.
void TestOpenMemo::whatTheFileCannotTakeGoesToTheJournal()
{
    QFETCH(int, trouble);
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(int, cause);

    writeBytes(memoPath(), "\"stored\"\r\n");
    openDay();
    bringAbout(Trouble(trouble));
    QSignalSpy told(memo.get(), &OpenMemo::unstoredChanged);
    shown = typed;
    memo->edited();
    timers->advanceTo(1500);
    QVERIFY(!QFileInfo::exists(journalPath()));
    timers->advanceTo(2500);
    QCOMPARE(fileBytes(journalPath()), typed.toUtf8());
    QVERIFY(memo->unstored());
    QCOMPARE(int(memo->unstored()->kind), kind);
    QCOMPARE(int(memo->unstored()->cause), cause);
    QVERIFY(memo->isJournaled());
    QCOMPARE(told.size(), 1);
    if (Trouble(trouble) == Trouble::ChangedElsewhere)
        QCOMPARE(fileBytes(memoPath()), "\"theirs\"\r\n");
    else if (Trouble(trouble) != Trouble::FolderGone)
        QCOMPARE(fileBytes(memoPath()), "\"stored\"\r\n");

    // The user's alone, whatever the umask; the folder says whose journals it holds.
    QCOMPARE(modeOf(journalPath()), mode_t(0600));
    QCOMPARE(modeOf(journal.folder()), mode_t(0700));
    QCOMPARE(modeOf(state), mode_t(0700));
    QCOMPARE(fileBytes(journal.folder() + u"/folder"_s), memos.toUtf8() + '\n');

    // Steady typing goes on reaching the journal while the trouble lasts; a disk that
    // failed once takes it again at the next save, and the journal goes.
    for (int i = 0; i < 30; ++i) {
        type(u"x"_s);
        timers->advanceBy(200);
    }
    const QString typedBy5s = typed + QString(25, u'x');
    if (Trouble(trouble) == Trouble::WriteFails) {
        QCOMPARE(fileBytes(memoPath()), "\"" + typedBy5s.toUtf8() + "\"\r\n");
        QVERIFY(!QFileInfo::exists(journalPath()));
        QVERIFY(!memo->unstored());
        QCOMPARE(told.size(), 2);
        return;
    }
    QCOMPARE(fileBytes(journalPath()), typedBy5s.toUtf8());
    QCOMPARE(told.size(), 1); // said once, not at every save
}

void TestOpenMemo::fullOrReadOnlyDiskKeepsTheTextInTheJournal_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("cause");

    // clang-format off
    QTest::newRow("a disk too full for the memo")             << true  << false << QString(20 * 1024, u'x') << int(FileError::DiskFull);
    QTest::newRow("a new memo, the disk turned read-only")    << false << true  << u"mine"_s           << int(FileError::ReadOnly);
    QTest::newRow("a stored memo, the disk turned read-only") << true  << true  << u"mine"_s           << int(FileError::ReadOnly);
    // clang-format on
}

// The calendar folder on a disk of its own that fills up or turns read-only: the memo file
// keeps what it held, the memo says why, and the journal, elsewhere, has the typed text.
void TestOpenMemo::fullOrReadOnlyDiskKeepsTheTextInTheJournal()
{
    QFETCH(bool, stored);
    QFETCH(bool, readOnly);
    QFETCH(QString, typed);
    QFETCH(int, cause);

    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    SmallFileSystem disk;
    QVERIFY2(disk.isReady(), qPrintable(u"set-up failed: %1: %2"_s.arg(
                                 QLatin1StringView(disk.failedStep()), qt_error_string(errno))));
    const MemoJournal ownJournal(state, disk.path());
    OpenMemo onDisk(*timers, ownJournal, [this] { return shown; });
    const MemoFolder diskFolder(disk.path());
    DailyMemoFile file(2005, 7, 12, diskFolder);
    if (stored)
        MBP_REQUIRE(writeBytes(file.path(), "\"stored\"\r\n"));
    shown = file.load();
    onDisk.open(&file, [&file](const QString &text, const SaveConsent &consent) {
        return file.save(text, consent);
    });
    if (readOnly)
        QVERIFY2(disk.makeReadOnly(), qPrintable(qt_error_string(errno)));
    shown = typed;
    onDisk.edited();
    timers->advanceBy(2500);

    QVERIFY(onDisk.unstored());
    QCOMPARE(onDisk.unstored()->kind, SaveProblem::Kind::CannotWrite);
    QCOMPARE(int(onDisk.unstored()->cause), cause);
    QVERIFY(onDisk.isJournaled());
    QCOMPARE(fileBytes(ownJournal.pathFor(file.path())), typed.toUtf8());
    const QStringList onTheDisk = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    if (stored) {
        QCOMPARE(fileBytes(file.path()), "\"stored\"\r\n");
        QCOMPARE(onTheDisk, QStringList{July12});
    } else {
        QCOMPARE(onTheDisk, QStringList());
    }
}

void TestOpenMemo::journalGoesOnceTheFileHoldsTheText()
{
    openDay();
    type(u"party 🎉"_s);
    timers->advanceBy(2500);
    QVERIFY(QFileInfo::exists(journalPath()));
    QSignalSpy told(memo.get(), &OpenMemo::unstoredChanged);
    shown = u"party"_s;
    memo->edited();
    timers->advanceBy(2500);
    QCOMPARE(fileBytes(memoPath()), "\"party\"\r\n");
    QVERIFY(!QFileInfo::exists(journalPath()));
    QVERIFY(!memo->unstored());
    QCOMPARE(told.size(), 1);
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

// Settling asks about what the quiet saves could not store; the journal follows the answer.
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
    const bool done = memo->settle([&](const SaveProblem &problem) {
        asked.append(problem);
        return SaveChoice(answer);
    });
    QCOMPARE(done, settled);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, SaveProblem::Kind::Unencodable);
    QCOMPARE(fileBytes(memoPath()), stored);
    QCOMPARE(QFileInfo::exists(journalPath()), journalKept);
    QCOMPARE(memo->unstored().has_value(), journalKept);
}

void TestOpenMemo::openingFindsWhatWasKept_data()
{
    QTest::addColumn<QByteArray>("journaled");
    QTest::addColumn<bool>("setAsideBefore");
    QTest::addColumn<int>("versions");

    // clang-format off
    QTest::newRow("the file's own text: done with")   << QByteArray("stored")       << false << 0;
    QTest::newRow("other text: a version")            << QByteArray("typed 🎉\n2") << false << 1;
    QTest::newRow("set aside, now the file's text")   << QByteArray("stored")       << true  << 0;
    QTest::newRow("set aside, other text: a version") << QByteArray("typed 🎉\n2") << true  << 1;
    // clang-format on
}

// A journal left by a crash is never a question: it is a version of the memo, and what is
// typed now never writes over it.
void TestOpenMemo::openingFindsWhatWasKept()
{
    QFETCH(QByteArray, journaled);
    QFETCH(bool, setAsideBefore);
    QFETCH(int, versions);

    writeBytes(memoPath(), "\"stored\"\r\n");
    QVERIFY(journal.write(memoPath(), QString::fromUtf8(journaled)).ok());
    if (setAsideBefore)
        QVERIFY(!journal.setAside(memoPath()).isEmpty());
    openDay();
    QCOMPARE(shown, u"stored"_s);
    QVERIFY(!memo->unstored());
    QList<MemoVersion> found = findVersions(memoPath(), journal.folder());
    QCOMPARE(found.size(), versions);

    type(u" 🎉"_s);
    timers->advanceBy(2500);
    found = findVersions(memoPath(), journal.folder());
    QCOMPARE(found.size(), versions + 1);
    QStringList texts;
    for (const MemoVersion &v : found) {
        QCOMPARE(v.kind, VersionKind::Journal);
        texts.append(readVersion(v).text);
    }
    QVERIFY(texts.contains(u"stored 🎉"_s));
    if (versions)
        QVERIFY(texts.contains(u"typed 🎉\n2"_s));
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

// A quit signal keeps each memo, as it is or whole in the journal, once: a second signal
// during the shutdown writes nothing more.
void TestOpenMemo::quitKeepsEachMemoOnce()
{
    QFETCH(int, trouble);
    QFETCH(QString, typed);

    openDay();
    bringAbout(Trouble(trouble));
    shown = typed; // typed a moment ago: no timer has fired
    memo->edited();
    const QList<OpenMemo::QuitNote> first = memo->storeForQuit();
    QCOMPARE(memo->storeForQuit().size(), 0);
    timers->advanceBy(6000);
    if (Trouble(trouble) == Trouble::None) {
        QCOMPARE(first.size(), 0);
        QCOMPARE(fileBytes(memoPath()), "\"" + typed.toUtf8() + "\"\r\n");
        QVERIFY(!QFileInfo::exists(journalPath()));
        return;
    }
    QCOMPARE(first.size(), 1);
    QCOMPARE(first[0].keptIn, std::optional<QString>(journalPath()));
    QCOMPARE(fileBytes(journalPath()), typed.toUtf8());
}

// A quiet save never asks; what it had to tell waits for the user's next save, once.
void TestOpenMemo::noticeOfAQuietSaveIsToldAtTheNextSave()
{
    openDay();
    type(u"b"_s);
    failNextDirectorySync = true;
    timers->advanceBy(2500);
    QVERIFY(!failNextDirectorySync);
    QCOMPARE(fileBytes(memoPath()), "\"b\"\r\n");
    QList<SaveProblem> asked;
    auto note = [&](const SaveProblem &problem) {
        asked.append(problem);
        return SaveChoice::KeepEditing;
    };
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
    QVERIFY(!notes[0].keptIn);
}

QTEST_GUILESS_MAIN(TestOpenMemo)
#include "tst_open_memo.moc"
