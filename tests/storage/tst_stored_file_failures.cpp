#include "stored_file.h"

#include "file_bytes.h"
#include "folder_entries.h"
#include "require.h"
#include "injected_faults.h"
#include "scratch_folder.h"
#include "small_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

class TestStoredFileFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void failedSyncIsAFailedSave();
    void failedFolderSyncIsStoredNotYetDurable();
    void replacementKeepsAVersionItDidNotSee_data();
    void replacementKeepsAVersionItDidNotSee();
    void fullDiskKeepsEarlierFile();
    void vanishedFolderIsNamed();
    void staleTemporariesAreRemoved();
    void siblingNamesNeverTakeAnExistingName();

private:
    std::optional<ScratchFolder> scratch;
};

void TestStoredFileFailures::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestStoredFileFailures::cleanup()
{
    scratch.reset();
}

void TestStoredFileFailures::failedSyncIsAFailedSave()
{
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, "\"old\"\r\n"));
    failNextSync = true;
    const StoreStatus status = replaceStoredFile(u"memo.dat"_s, "\"new\"\r\n");
    QVERIFY(!failNextSync); // the save did sync
    QCOMPARE(status.error, FileError::Other);
    QVERIFY(!status.systemText.isEmpty());
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("\"old\"\r\n"));
    QCOMPARE(everything(), QStringList{u"memo.dat"_s});
}

// Once renamed, the new file is in place: a failed folder sync does not undo that, and a
// caller that took it for a failed save would think its own text a change made elsewhere.
void TestStoredFileFailures::failedFolderSyncIsStoredNotYetDurable()
{
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, "\"old\"\r\n"));
    failNextDirectorySync = true;
    const StoreStatus status = replaceStoredFile(u"memo.dat"_s, "\"new\"\r\n");
    QVERIFY(!failNextDirectorySync); // the folder was synced
    QVERIFY(status.ok());
    QVERIFY(!status.durable);
    QVERIFY(!status.systemText.isEmpty());
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("\"new\"\r\n"));

    QVERIFY(replaceStoredFile(u"memo.dat"_s, "\"next\"\r\n").durable);
}

void TestStoredFileFailures::replacementKeepsAVersionItDidNotSee_data()
{
    // "swap"; "no swap"; "no new names"; "only swaps": no rename that never replaces; "made
    // between renames": a file appears after the swap found none, before the other rename.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("seen");  // what the caller saw there; "-": no file
    QTest::addColumn<QByteArray>("there"); // what stands there at the save; "-": no file
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("keptAside"); // "-": nothing kept

    // clang-format off
    QTest::newRow("swap, as seen")               << "swap"    << QByteArray("old") << QByteArray("old")   << int(FileError::None)    << QByteArray("new") << QByteArray("-");
    QTest::newRow("swap, new file as seen")      << "swap"    << QByteArray("-")   << QByteArray("-")     << int(FileError::None)    << QByteArray("new") << QByteArray("-");
    QTest::newRow("swap, another version")       << "swap"    << QByteArray("old") << QByteArray("other") << int(FileError::None)    << QByteArray("new") << QByteArray("other");
    QTest::newRow("swap, made meanwhile")        << "swap"    << QByteArray("-")   << QByteArray("other") << int(FileError::None)    << QByteArray("new") << QByteArray("other");
    QTest::newRow("swap, deleted meanwhile")     << "swap"    << QByteArray("old") << QByteArray("-")     << int(FileError::None)    << QByteArray("new") << QByteArray("-");
    QTest::newRow("no swap, as seen")            << "no swap" << QByteArray("old") << QByteArray("old")   << int(FileError::None)    << QByteArray("new") << QByteArray("-");
    QTest::newRow("no swap, another version")    << "no swap" << QByteArray("old") << QByteArray("other") << int(FileError::Changed) << QByteArray("other") << QByteArray("-");
    QTest::newRow("no swap, made meanwhile")     << "no swap" << QByteArray("-")   << QByteArray("other") << int(FileError::Changed) << QByteArray("other") << QByteArray("-");
    QTest::newRow("no name for the other version") << "no new names" << QByteArray("old") << QByteArray("other") << int(FileError::Changed) << QByteArray("other") << QByteArray("-");
    QTest::newRow("swap, empty file made meanwhile") << "swap"  << QByteArray("-")   << QByteArray("")      << int(FileError::None)    << QByteArray("new") << QByteArray("");
    QTest::newRow("made between the two renames") << "made between renames" << QByteArray("-") << QByteArray("-") << int(FileError::None) << QByteArray("new") << QByteArray("other");
    QTest::newRow("only swaps, new file")        << "only swaps" << QByteArray("-")   << QByteArray("-")     << int(FileError::None)    << QByteArray("new") << QByteArray("-");
    QTest::newRow("only swaps, another version") << "only swaps" << QByteArray("old") << QByteArray("other") << int(FileError::None)    << QByteArray("new") << QByteArray("other");
    // clang-format on
}

void TestStoredFileFailures::replacementKeepsAVersionItDidNotSee()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, seen);
    QFETCH(QByteArray, there);
    QFETCH(int, error);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, keptAside);

    if (there != "-")
        MBP_REQUIRE(writeBytes(u"memo.dat"_s, there));
    const SeenVersion seenVersion{seen != "-", seen == "-" ? QByteArray() : seen};
    cannotSwap = folder == u"no swap"_s;
    refuseNewNames = folder == u"no new names"_s;
    cannotRenameWithoutReplacing = folder == u"only swaps"_s;
    if (folder == u"made between renames"_s)
        beforeNextRenameButASwap = [] { writeBytes(u"memo.dat"_s, "other"); };
    const StoreStatus status = replaceStoredFile(u"memo.dat"_s, "new", &seenVersion);
    const bool struckBetween = !beforeNextRenameButASwap;
    cannotSwap = refuseNewNames = cannotRenameWithoutReplacing = false;
    beforeNextRenameButASwap = nullptr;
    QVERIFY(struckBetween);
    QCOMPARE(int(status.error), error);
    QCOMPARE(fileBytes(u"memo.dat"_s), after);
    if (keptAside == "-") {
        QCOMPARE(status.keptAside, QString());
        QCOMPARE(everything(), QStringList{u"memo.dat"_s});
    } else {
        QCOMPARE(status.keptAside, u"memo.conflict.dat"_s);
        QCOMPARE(fileBytes(u"memo.conflict.dat"_s), keptAside);
        QCOMPARE(everything(), (QStringList{u"memo.conflict.dat"_s, u"memo.dat"_s}));
    }
}

// A disk too small for the memo: a tmpfs of 16 KiB that is attached nowhere. The test reaches
// it through its descriptor alone, so no other process ever sees it and it needs no mount
// namespace, whether or not "/" is a mount point; it goes when the descriptor is closed.
void TestStoredFileFailures::fullDiskKeepsEarlierFile()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    SmallFileSystem disk;
    if (!disk.isReady())
        QFAIL(qPrintable(u"set-up failed: %1: %2"_s.arg(QLatin1StringView(disk.failedStep()),
                                                         qt_error_string(errno))));
    const QString small = disk.path();

    const QString memo = small + u"/memo.dat"_s;
    QVERIFY(replaceStoredFile(memo, "\"old\"\r\n").ok());
    const StoreStatus status = replaceStoredFile(memo, QByteArray(64 * 1024, 'x'));
    QCOMPARE(status.error, FileError::DiskFull);
    QCOMPARE(readStoredFile(memo).bytes, QByteArray("\"old\"\r\n"));
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{u"memo.dat"_s});
}

void TestStoredFileFailures::vanishedFolderIsNamed()
{
    QVERIFY(QDir().mkdir(u"gone"_s));
    QVERIFY(QDir::setCurrent(u"gone"_s));
    QVERIFY(QDir(scratch->path()).rmdir(u"gone"_s));
    QCOMPARE(replaceStoredFile(u"todo.dat"_s, "x").error, FileError::FolderGone);
}

void TestStoredFileFailures::staleTemporariesAreRemoved()
{
    // clang-format off
    const QStringList stale = {u".todo.dat.saving-a1B2c3"_s, u". 2005年 7月 12日の予定.dat.saving-Zz9yY8"_s};
    const QStringList kept  = {u"todo.dat"_s, u"todo.dat.backup"_s, u".todo.dat.saving-toolong"_s, u".todo.dat.saving-ab cd!"_s,
                               u"todo.dat.saving-a1B2c3"_s, u"notes.txt"_s};
    // clang-format on
    for (const QString &name : stale + kept)
        MBP_REQUIRE(writeBytes(name, "x"));
    // A directory by a temporary's name is nobody's leftover.
    QVERIFY(QDir().mkdir(u".todo.dat.saving-d1R2e3"_s));
    removeStaleTemporaries(u"."_s);
    QStringList left = everything();
    QStringList expected = kept;
    expected.append(u".todo.dat.saving-d1R2e3"_s);
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);

    // Saving a file also clears what an earlier save of it left behind, and only that: another
    // file's temporary may be a save under way.
    MBP_REQUIRE(writeBytes(u".todo.dat.saving-q7W8e9"_s, "x"));
    MBP_REQUIRE(writeBytes(u".notes.dat.saving-r4T5y6"_s, "x"));
    QVERIFY(replaceStoredFile(u"todo.dat"_s, "y").ok());
    QVERIFY(!QFile::exists(u".todo.dat.saving-q7W8e9"_s));
    QVERIFY(QFile::exists(u".notes.dat.saving-r4T5y6"_s));
}

void TestStoredFileFailures::siblingNamesNeverTakeAnExistingName()
{
    QCOMPARE(unusedSiblingName(u"todo.dat"_s, u"conflict"_s), u"todo.conflict.dat"_s);
    MBP_REQUIRE(writeBytes(u"todo.conflict.dat"_s, "x"));
    QCOMPARE(unusedSiblingName(u"todo.dat"_s, u"conflict"_s), u"todo.conflict-2.dat"_s);
    QCOMPARE(unusedSiblingName(u" 2005年 7月 12日の予定.dat"_s, u"recovered"_s, u"txt"_s),
             u" 2005年 7月 12日の予定.recovered.txt"_s);
}

QTEST_GUILESS_MAIN(TestStoredFileFailures)
#include "tst_stored_file_failures.moc"
