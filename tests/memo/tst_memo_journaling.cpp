/*
 * Tests of what OpenMemo sends to the journal when a save fails, and what opening a memo does with
 * a journal already there. Each test runs on the session's fake timers between beginSession and
 * endSession: it opens a memo, brings about a failure, sets the shown text, calls edited, and
 * advances the clock past the save delay. It then checks the memo file, the journal file, the
 * unstored problem and the count of unstoredChanged signals. The two tests that mount a small file
 * system skip without root, and they build their own MemoJournal and OpenMemo instead of the
 * session's. The reopening tests write or set aside the journal before openDay and count what
 * findVersions lists.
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

// What the memo file cannot take goes to the journal, on a clock of the test's own, and comes
// back when the memo is opened again.
class TestMemoJournaling : public QObject, private OpenMemoSession {
    Q_OBJECT
private Q_SLOTS:
    void init() { beginSession(); }
    void cleanup() { endSession(); }

    void whatTheFileCannotTakeGoesToTheJournal_data();
    void whatTheFileCannotTakeGoesToTheJournal();
    void fullOrReadOnlyDiskKeepsTheTextInTheJournal_data();
    void fullOrReadOnlyDiskKeepsTheTextInTheJournal();
    void journalGoesOnceTheFileHoldsTheText();
    void openingFindsWhatWasKept_data();
    void openingFindsWhatWasKept();
    void earlierJournalIsSetAsideWithoutHardLinks();
};

// Each row pairs an injected Trouble with the SaveProblem kind and FileError cause the memo must
// report. The test casts them back from int before comparing.
void TestMemoJournaling::whatTheFileCannotTakeGoesToTheJournal_data()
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

void TestMemoJournaling::whatTheFileCannotTakeGoesToTheJournal()
{
    QFETCH(int, trouble);
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(int, cause);

    // The file starts as "stored", so the test can tell afterwards whether a failed save left it
    // untouched.
    writeBytes(memoPath(), "\"stored\"\r\n");
    openDay();
    bringAbout(Trouble(trouble));
    QSignalSpy told(memo.get(), &OpenMemo::unstoredChanged);
    shown = typed;
    memo->edited();
    // At 1500 ms nothing is journaled yet. By 2500 ms the quiet save has run and failed, so the
    // journal holds the typed text as bare UTF-8, without the quotes and CRLF the memo file has.
    timers->advanceTo(1500);
    QVERIFY(!QFileInfo::exists(journalPath()));
    timers->advanceTo(2500);
    QCOMPARE(fileBytes(journalPath()), typed.toUtf8());
    QVERIFY(memo->unstored());
    QCOMPARE(int(memo->unstored()->kind), kind);
    QCOMPARE(int(memo->unstored()->cause), cause);
    QVERIFY(memo->isJournaled());
    // One failure means exactly one unstoredChanged.
    QCOMPARE(told.size(), 1);
    // After ChangedElsewhere the file keeps the other writer's "theirs". After FolderGone the file
    // is not compared at all.
    if (Trouble(trouble) == Trouble::ChangedElsewhere)
        QCOMPARE(fileBytes(memoPath()), "\"theirs\"\r\n");
    else if (Trouble(trouble) != Trouble::FolderGone)
        QCOMPARE(fileBytes(memoPath()), "\"stored\"\r\n");

    // The user's alone, whatever the umask; the folder says whose journals it holds.
    QCOMPARE(modeOf(journalPath()), mode_t(0600));
    QCOMPARE(modeOf(journal.folder()), mode_t(0700));
    QCOMPARE(modeOf(state), mode_t(0700));
    // The folder file in the journal folder holds the memos path and a newline.
    QCOMPARE(fileBytes(journal.folder() + u"/folder"_s), memos.toUtf8() + '\n');

    // Steady typing goes on reaching the journal while the trouble lasts; a disk that
    // failed once takes it again at the next save, and the journal goes.
    for (int i = 0; i < 30; ++i) {
        type(u"x"_s);
        timers->advanceBy(200);
    }
    const QString typedBy5s = typed + QString(25, u'x');
    // A single write failure clears at the next save: the file takes the text, the journal is
    // removed, unstored is cleared, and a second unstoredChanged is sent.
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

void TestMemoJournaling::fullOrReadOnlyDiskKeepsTheTextInTheJournal_data()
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

void TestMemoJournaling::fullOrReadOnlyDiskKeepsTheTextInTheJournal()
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
    // The journal uses the session's state folder but the mounted disk as its memo folder, so
    // pathFor maps the file on that disk.
    const MemoJournal ownJournal(state, disk.path());
    OpenMemo onDisk(*timers, ownJournal, [this] { return shown; });
    const MemoFolder diskFolder(disk.path());
    DailyMemoFile file(2005, 7, 12, diskFolder);
    if (stored)
        MBP_REQUIRE(writeBytes(file.path(), "\"stored\"\r\n"));
    // The window starts with what the file loads, so only the typed text differs from it.
    shown = file.load();
    onDisk.open(&file, [&file](const QString &text, const SaveConsent &consent) {
        return file.save(text, consent);
    });
    // The disk turns read-only after the memo has opened, so the failure falls on the save and not
    // on the load.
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
    // Hidden files are listed too. The disk must hold only the memo, or nothing for a new memo, so
    // no half-written file is left behind.
    const QStringList onTheDisk = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    if (stored) {
        QCOMPARE(fileBytes(file.path()), "\"stored\"\r\n");
        QCOMPARE(onTheDisk, QStringList{July12});
    } else {
        QCOMPARE(onTheDisk, QStringList());
    }
}

void TestMemoJournaling::journalGoesOnceTheFileHoldsTheText()
{
    // The emoji cannot be stored, so the first save journals it.
    openDay();
    type(u"party 🎉"_s);
    timers->advanceBy(2500);
    QVERIFY(QFileInfo::exists(journalPath()));
    QSignalSpy told(memo.get(), &OpenMemo::unstoredChanged);
    // Storable text replaces it, so the next save succeeds. That save removes the journal and
    // clears unstored, with a single unstoredChanged.
    shown = u"party"_s;
    memo->edited();
    timers->advanceBy(2500);
    QCOMPARE(fileBytes(memoPath()), "\"party\"\r\n");
    QVERIFY(!QFileInfo::exists(journalPath()));
    QVERIFY(!memo->unstored());
    QCOMPARE(told.size(), 1);
}

void TestMemoJournaling::openingFindsWhatWasKept_data()
{
    // When the journaled text equals the file's text, it gives no version; when it differs, it
    // gives one. This holds whether or not the journal was set aside before opening.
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

void TestMemoJournaling::openingFindsWhatWasKept()
{
    QFETCH(QByteArray, journaled);
    QFETCH(bool, setAsideBefore);
    QFETCH(int, versions);

    writeBytes(memoPath(), "\"stored\"\r\n");
    QVERIFY(journal.write(memoPath(), QString::fromUtf8(journaled)).ok());
    if (setAsideBefore)
        QVERIFY(!journal.setAside(memoPath()).isEmpty());
    openDay();
    // Opening shows the file's text, never the journal's, and reports nothing unstored.
    QCOMPARE(shown, u"stored"_s);
    QVERIFY(!memo->unstored());
    QList<MemoVersion> found = findVersions(memoPath(), journal.folder());
    QCOMPARE(found.size(), versions);

    // The emoji makes the next save journal. findVersions then also lists that new journal, and
    // every entry it finds is of kind Journal.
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

// A journal left by a crash is set aside when its memo opens, so that neither what is journaled
// next nor a store of the memo takes it away; also where the state folder cannot hold another
// hard link (here a tmpfs with every inode in use, as a FAT stick has no links at all).
void TestMemoJournaling::earlierJournalIsSetAsideWithoutHardLinks()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    SmallFileSystem disk("32");
    QVERIFY2(disk.isReady(), qPrintable(u"set-up failed: %1: %2"_s.arg(
                                 QLatin1StringView(disk.failedStep()), qt_error_string(errno))));
    // The state folder lies on the small disk, so its inode limit applies to the journal.
    const MemoJournal ownJournal(disk.path() + u"/state"_s, memos);
    MBP_REQUIRE(writeBytes(memoPath(), "\"stored\"\r\n"));
    // Written before the disk fills, this journal stands for one left by a crash.
    QVERIFY(ownJournal.write(memoPath(), u"typed before the crash"_s).ok());
    QStringList fillers;
    // Empty files are created until open fails. The only failure accepted is ENOSPC, which leaves
    // no inode free.
    for (int n = 0;; ++n) {
        const QString filler = disk.path() + u"/filler-"_s + QString::number(n);
        const int fd = ::open(QFile::encodeName(filler).constData(), O_CREAT | O_WRONLY, 0600);
        if (fd < 0) {
            QCOMPARE(errno, ENOSPC);
            break;
        }
        ::close(fd);
        fillers.append(filler);
    }
    const QByteArray live = QFile::encodeName(ownJournal.pathFor(memoPath()));
    // No hard link can be made to the live journal, so setting it aside at open has to work
    // without one.
    QVERIFY(::link(live.constData(), (live + ".link").constData()) != 0);
    QCOMPARE(errno, ENOSPC);

    OpenMemo onDisk(*timers, ownJournal, [this] { return shown; });
    DailyMemoFile file(2005, 7, 12, *memoFolder);
    shown = file.load();
    onDisk.open(&file, [&file](const QString &text, const SaveConsent &consent) {
        return file.save(text, consent);
    });
    QVERIFY(QFile::remove(fillers.takeLast())); // room for the journal of what comes next
    shown += u" 🎉"_s;                           // not in code page 932: journaled
    onDisk.edited();
    timers->advanceBy(2500);
    QVERIFY(onDisk.isJournaled());
    // The storable text is saved, so the memo is no longer unstored and the file holds it.
    shown = u"stored, then more"_s;
    onDisk.edited();
    timers->advanceBy(2500);
    QVERIFY(!onDisk.unstored());
    QCOMPARE(fileBytes(memoPath()), "\"stored, then more\"\r\n");

    QStringList kept;
    for (const MemoVersion &v : findVersions(memoPath(), ownJournal.folder()))
        kept.append(readVersion(v).text);
    // The only version left is the crash's text. The set-aside copy survived both the new journal
    // and the store.
    QCOMPARE(kept, QStringList{u"typed before the crash"_s});
}

QTEST_GUILESS_MAIN(TestMemoJournaling)
#include "tst_memo_journaling.moc"
