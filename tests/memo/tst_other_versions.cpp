#include "daily_memo_file.h"
#include "open_memo.h"
#include "other_versions.h"

#include "fake_timers.h"
#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

const QString July12 = u" 2005年 7月 12日の予定.dat"_s;
const QString Stem12 = u" 2005年 7月 12日の予定"_s;

} // namespace

// The other versions of the open memo, one list for the memo window's count and the viewer:
// what lies next to the memo file and what the journal kept, never the journal of what is
// being typed now.
class TestOtherVersions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void journalOfTheTypingIsNoVersionUntilTheMemoOpensAgain();
    void listFollowsTheFolder_data();
    void listFollowsTheFolder();
    void typingKeepsTheListAsItIs();
    void saveOverAChangeElsewhereListsTheOtherText();
    void movingToTheTrash_data();
    void movingToTheTrash();

private:
    void openDay(); // 12 July 2005 in the memos folder, on a memo of its own
    void type(const QString &keys);
    QString memoPath() const { return memos + u'/' + July12; }
    QString besideMemo(const QString &name) const { return memos + u'/' + name; }
    OtherVersions &versions() { return memo->versions(); }

    std::optional<ScratchFolder> scratch;
    QString memos;
    std::optional<MemoFolder> memoFolder;
    MemoJournal journal;
    std::unique_ptr<FakeTimers> timers;
    QString shown;
    std::optional<DailyMemoFile> day;
    std::unique_ptr<OpenMemo> memo;
};

void TestOtherVersions::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
    QVERIFY(QDir().mkdir(u"memos"_s));
    memos = scratch->filePath(u"memos"_s);
    memoFolder.emplace(memos);
    journal = MemoJournal(scratch->filePath(u"state/mossbirchpad"_s), memos);
    timers = std::make_unique<FakeTimers>();
}

void TestOtherVersions::cleanup()
{
    memo.reset();
    timers.reset();
    day.reset();
    scratch.reset();
}

void TestOtherVersions::openDay()
{
    memo.reset();
    memo = std::make_unique<OpenMemo>(*timers, journal, [this] { return shown; });
    day.emplace(2005, 7, 12, *memoFolder);
    shown = day->load();
    memo->open(&*day, [this](const QString &text, const SaveConsent &consent) {
        return day->save(text, consent);
    });
}

void TestOtherVersions::type(const QString &keys)
{
    shown += keys;
    memo->edited();
}

// The journal holds what the window shows while it is typed: "the same as the memo" is no
// version to offer. What a quit left there is one, from the next opening on.
void TestOtherVersions::journalOfTheTypingIsNoVersionUntilTheMemoOpensAgain()
{
    MBP_REQUIRE(writeBytes(memoPath(), "\"stored\"\r\n"));
    openDay();
    QCOMPARE(versions().count(), 0);
    type(u" 🎉"_s);
    timers->advanceBy(2500);
    QVERIFY(memo->isJournaled());
    QVERIFY(QFileInfo::exists(journal.pathFor(memoPath())));
    versions().refresh(); // as when the folder changed meanwhile
    QCOMPARE(versions().count(), 0);
    type(u"!"_s);
    QCOMPARE(memo->storeForQuit().size(), 1);
    versions().refresh();
    QCOMPARE(versions().count(), 0);

    openDay(); // the next start
    QCOMPARE(shown, u"stored"_s);
    QCOMPARE(versions().count(), 1);
    QCOMPARE(versions().list().at(0).kind, VersionKind::Journal);
    QCOMPARE(versions().read(0).text, u"stored 🎉!"_s);

    // Typing anew journals beside it, and the kept one stays the only version.
    type(u" 🎈"_s);
    timers->advanceBy(2500);
    QVERIFY(memo->isJournaled());
    versions().refresh();
    QCOMPARE(versions().count(), 1);
    QCOMPARE(versions().read(0).text, u"stored 🎉!"_s);
}

void TestOtherVersions::listFollowsTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");

    // clang-format off
    QTest::newRow("this program's conflict copy") << Stem12 + u".conflict.dat"_s                             << QByteArray("\"theirs\"\r\n") << int(VersionKind::ConflictCopy);
    QTest::newRow("Syncthing's copy")             << Stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s << QByteArray("\"theirs\"\r\n") << int(VersionKind::Syncthing);
    QTest::newRow("a recovery file")              << Stem12 + u".recovered.txt"_s                            << QByteArray("kept 🎉")         << int(VersionKind::Recovered);
    // clang-format on
}

// A version that arrives in the folder is in the list, once, after the next look.
void TestOtherVersions::listFollowsTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);

    MBP_REQUIRE(writeBytes(memoPath(), "\"mine\"\r\n"));
    openDay();
    QSignalSpy changed(&versions(), &OtherVersions::changed);
    MBP_REQUIRE(writeBytes(besideMemo(name), bytes));
    versions().refresh();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(versions().count(), 1);
    QCOMPARE(versions().list().at(0).fileName, besideMemo(name));
    QCOMPARE(int(versions().list().at(0).kind), kind);
    QVERIFY(versions().read(0).status.ok());
    versions().refresh();
    QCOMPARE(changed.size(), 1);

    QVERIFY(QFile::remove(besideMemo(name)));
    versions().refresh();
    QCOMPARE(changed.size(), 2);
    QCOMPARE(versions().count(), 0);
}

// A quiet save every few seconds looks at the folder again; while nothing there changed, the
// list stays as it is, so the viewer keeps showing the version the user chose.
void TestOtherVersions::typingKeepsTheListAsItIs()
{
    MBP_REQUIRE(writeBytes(besideMemo(Stem12 + u".conflict.dat"_s), "\"theirs\"\r\n"));
    MBP_REQUIRE(writeBytes(besideMemo(Stem12 + u".conflict-2.dat"_s), "\"more\"\r\n"));
    openDay();
    QCOMPARE(versions().count(), 2);
    QSignalSpy changed(&versions(), &OtherVersions::changed);
    for (int i = 0; i < 20; ++i) {
        type(u"a"_s);
        timers->advanceBy(2500);
    }
    QCOMPARE(fileBytes(memoPath()), "\"" + QByteArray(20, 'a') + "\"\r\n");
    QCOMPARE(changed.size(), 0);
}

// Saving over what another machine wrote keeps that text as a conflict copy: the list has it
// at once, with the text both grew from.
void TestOtherVersions::saveOverAChangeElsewhereListsTheOtherText()
{
    MBP_REQUIRE(writeBytes(memoPath(), "\"stored\"\r\n"));
    openDay();
    MBP_REQUIRE(writeBytes(memoPath(), "\"theirs\"\r\n"));
    type(u" mine"_s);
    QSignalSpy changed(&versions(), &OtherVersions::changed);
    QVERIFY(memo->settle([](const SaveProblem &) { return SaveChoice::SaveAnyway; }));
    QCOMPARE(fileBytes(memoPath()), "\"stored mine\"\r\n");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(versions().count(), 1);
    QCOMPARE(versions().list().at(0).kind, VersionKind::ConflictCopy);
    QCOMPARE(versions().read(0).text, u"theirs"_s);
    QCOMPARE(versions().commonBase(0), std::optional<QString>(u"stored"_s));
}

void TestOtherVersions::movingToTheTrash_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("goneBefore");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("error");

    // clang-format off
    QTest::newRow("a conflict copy")        << QByteArray("\"theirs\"\r\n")       << false << true  << int(FileError::None);
    QTest::newRow("gone meanwhile")         << QByteArray("\"theirs\"\r\n")       << true  << true  << int(FileError::Missing);
    QTest::newRow("too large a stranger")   << QByteArray(4 * 1024 * 1024 + 1, 'x') << false << false << int(FileError::None);
    // clang-format on
}

// A version put away goes to the trash, whole, and leaves the list at once; one another
// machine removed meanwhile leaves the list too. One that cannot be read can still go.
void TestOtherVersions::movingToTheTrash()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, goneBefore);
    QFETCH(bool, readable);
    QFETCH(int, error);

    const QString name = Stem12 + u".sync-conflict-20050712-093000-ABCDEF7.dat"_s;
    MBP_REQUIRE(writeBytes(memoPath(), "\"mine\"\r\n"));
    MBP_REQUIRE(writeBytes(besideMemo(name), bytes));
    MBP_REQUIRE(writeBytes(besideMemo(Stem12 + u".conflict.dat"_s), "\"older\"\r\n"));
    QFile older(besideMemo(Stem12 + u".conflict.dat"_s)); // listed after the other
    QVERIFY(older.open(QIODevice::ReadWrite));
    QVERIFY(older.setFileTime(QDateTime(QDate(2005, 7, 1), QTime(9, 0)),
                              QFileDevice::FileModificationTime));
    older.close();
    openDay();
    QCOMPARE(versions().count(), 2);
    QCOMPARE(versions().list().at(0).fileName, besideMemo(name));
    QCOMPARE(versions().read(0).status.ok(), readable);
    if (goneBefore)
        QVERIFY(QFile::remove(besideMemo(name)));
    QSignalSpy changed(&versions(), &OtherVersions::changed);
    const QString trash = scratch->filePath(u"data/Trash"_s);
    const FileStatus moved =
        versions().moveToTrash(0, QDateTime(QDate(2005, 7, 13), QTime(8, 0)), trash);
    QCOMPARE(int(moved.error), error);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(versions().count(), 1);
    QCOMPARE(versions().list().at(0).fileName, besideMemo(Stem12 + u".conflict.dat"_s));
    QVERIFY(!QFileInfo::exists(besideMemo(name)));
    if (!goneBefore)
        QCOMPARE(fileBytes(trash + u"/files/"_s + name), bytes);
    QCOMPARE(fileBytes(memoPath()), "\"mine\"\r\n");
}

QTEST_GUILESS_MAIN(TestOtherVersions)
#include "tst_other_versions.moc"
