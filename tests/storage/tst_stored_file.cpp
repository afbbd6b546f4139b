#include "stored_file.h"

#include "file_bytes.h"
#include "require.h"
#include "injected_faults.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <cerrno>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// Permission bits without Qt's "current user" ones.
constexpr QFile::Permissions ownerGroupOther = QFile::Permissions::fromInt(0x7077);

QStringList everything()
{
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestStoredFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void readsOnlyRegularFiles_data();
    void readsOnlyRegularFiles();
    void readRefusesLargeFiles();
    void replaceLeavesOtherKindsAlone();
    void replaceFollowsALinkAndKeepsPermissions();
    void everyModeBitIsKept_data();
    void everyModeBitIsKept();
    void failedSyncIsAFailedSave();
    void failedFolderSyncIsStoredNotYetDurable();
    void linksStayLinks_data();
    void linksStayLinks();
    void ownerAndGroupAreKept();
    void fileNobodyMayWriteIsLeftAlone();
    void replacementKeepsAVersionItDidNotSee_data();
    void replacementKeepsAVersionItDidNotSee();
    void fullDiskKeepsEarlierFile();
    void vanishedFolderIsNamed();
    void staleTemporariesAreRemoved();
    void siblingNamesNeverTakeAnExistingName();

private:
    std::optional<ScratchFolder> scratch;
};

void TestStoredFile::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestStoredFile::cleanup()
{
    scratch.reset();
}

void TestStoredFile::readsOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");

    // clang-format off
    QTest::newRow("regular file")             << "file"        << int(FileError::None);
    QTest::newRow("link to a regular file")   << "link"        << int(FileError::None);
    QTest::newRow("missing")                  << "missing"     << int(FileError::Missing);
    QTest::newRow("FIFO without a writer")    << "fifo"        << int(FileError::NotRegularFile);
    QTest::newRow("directory")                << "directory"   << int(FileError::NotRegularFile);
    QTest::newRow("link to /dev/zero")        << "devzero"     << int(FileError::NotRegularFile);
    QTest::newRow("socket")                   << "socket"      << int(FileError::NotRegularFile);
    // clang-format on
}

void TestStoredFile::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, error);

    const QString name = u"todo.dat"_s;
    const QByteArray bytes("#2005-07-02#,\"memo\"\r\n");
    int listening = -1;
    if (kind == u"file"_s) {
        MBP_REQUIRE(writeBytes(name, bytes));
    } else if (kind == u"link"_s) {
        MBP_REQUIRE(writeBytes(u"elsewhere.dat"_s, bytes));
        QVERIFY(QFile::link(u"elsewhere.dat"_s, name));
    } else if (kind == u"fifo"_s) {
        QCOMPARE(mkfifo("todo.dat", 0600), 0);
    } else if (kind == u"directory"_s) {
        QVERIFY(QDir().mkdir(name));
    } else if (kind == u"devzero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, name));
    } else if (kind == u"socket"_s) {
        listening = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrcpy(address.sun_path, "todo.dat");
        QCOMPARE(bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    }

    // A FIFO or a device that blocked or never ended would hang here.
    const FileContents read = readStoredFile(name);
    if (listening >= 0)
        close(listening);
    QCOMPARE(int(read.status.error), error);
    QCOMPARE(read.bytes, error == int(FileError::None) ? bytes : QByteArray());
    QCOMPARE(QFileInfo(name).exists(), kind != u"missing"_s); // reading creates nothing
}

// Files of up to 4 MiB are read; anything larger is no memo this program wrote.
void TestStoredFile::readRefusesLargeFiles()
{
    const qint64 fourMiB = 4 * 1024 * 1024;
    QFile file(u"big.dat"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(fourMiB));
    file.close();
    QCOMPARE(readStoredFile(u"big.dat"_s).bytes.size(), fourMiB);

    QVERIFY(file.resize(fourMiB + 1));
    const FileContents read = readStoredFile(u"big.dat"_s);
    QCOMPARE(read.status.error, FileError::TooLarge);
    QVERIFY(read.bytes.isEmpty());
}

// A FIFO, a directory or a device in the file's place is neither opened nor replaced.
void TestStoredFile::replaceLeavesOtherKindsAlone()
{
    QCOMPARE(mkfifo("fifo.dat", 0600), 0);
    QCOMPARE(replaceStoredFile(u"fifo.dat"_s, "x").error, FileError::NotRegularFile);
    QVERIFY(QFileInfo(u"fifo.dat"_s).isFile() == false && QFileInfo::exists(u"fifo.dat"_s));

    QVERIFY(QFile::link(u"/dev/null"_s, u"null.dat"_s));
    QCOMPARE(replaceStoredFile(u"null.dat"_s, "x").error, FileError::NotRegularFile);
    QVERIFY(QFileInfo(u"null.dat"_s).isSymLink());
    QCOMPARE(everything(), (QStringList{u"fifo.dat"_s, u"null.dat"_s}));
}

void TestStoredFile::replaceFollowsALinkAndKeepsPermissions()
{
    QVERIFY(QDir().mkdir(u"sync"_s));
    MBP_REQUIRE(writeBytes(u"sync/todo.dat"_s, "old"));
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(u"sync/todo.dat"_s, shared));
    QVERIFY(QFile::link(u"sync/todo.dat"_s, u"todo.dat"_s));

    QVERIFY(replaceStoredFile(u"todo.dat"_s, "new").ok());
    QVERIFY(QFileInfo(u"todo.dat"_s).isSymLink());
    QCOMPARE(fileBytes(u"sync/todo.dat"_s), QByteArray("new"));
    QCOMPARE(QFile::permissions(u"sync/todo.dat"_s) & ownerGroupOther, shared);
    QCOMPARE(QDir(u"sync"_s).entryList(QDir::Files | QDir::Hidden), QStringList{u"todo.dat"_s});

    // A new file gets what the umask allows, not the temporary file's 0600.
    const mode_t mask = umask(022);
    QVERIFY(replaceStoredFile(u"new.dat"_s, "x").ok());
    umask(mask);
    QCOMPARE(QFile::permissions(u"new.dat"_s) & ownerGroupOther,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

void TestStoredFile::everyModeBitIsKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("shared with the group") << 0660;
    QTest::newRow("set-group-ID") << 02640;
    QTest::newRow("sticky") << 01600;
    QTest::newRow("set-user-ID, set-group-ID and sticky") << 07644;
}

void TestStoredFile::everyModeBitIsKept()
{
    QFETCH(int, mode);
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, "old"));
    QCOMPARE(chmod("memo.dat", mode_t(mode)), 0);
    struct stat st;
    QCOMPARE(stat("memo.dat", &st), 0);
    if (int(st.st_mode & 07777) != mode)
        QSKIP("this file system does not keep such a mode");
    QVERIFY(replaceStoredFile(u"memo.dat"_s, "new").ok());
    QCOMPARE(stat("memo.dat", &st), 0);
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("new"));
}

void TestStoredFile::failedSyncIsAFailedSave()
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
void TestStoredFile::failedFolderSyncIsStoredNotYetDurable()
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

void TestStoredFile::linksStayLinks_data()
{
    QTest::addColumn<QString>("link");   // where the link points, from the folder
    QTest::addColumn<QString>("target"); // the file that ends up written; empty: none
    QTest::addColumn<int>("error");

    // clang-format off
    QTest::newRow("to a file")                     << "sync/todo.dat" << "sync/todo.dat" << int(FileError::None);
    QTest::newRow("dangling, its folder exists")   << "sync/new.dat"  << "sync/new.dat"  << int(FileError::None);
    QTest::newRow("dangling, absolute path")       << "<abs>sync/new.dat" << "sync/new.dat" << int(FileError::None);
    QTest::newRow("dangling through a second link") << "hop.dat"      << "sync/far.dat"  << int(FileError::None);
    QTest::newRow("relative hop from another folder") << "sync/hop.dat" << "sync/near.dat" << int(FileError::None);
    QTest::newRow("dangling, its folder missing")  << "gone/new.dat"  << ""              << int(FileError::FolderGone);
    QTest::newRow("a loop of links")               << "loop.dat"      << ""              << int(FileError::Other);
    // clang-format on
}

void TestStoredFile::linksStayLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(int, error);

    QVERIFY(QDir().mkdir(u"sync"_s));
    MBP_REQUIRE(writeBytes(u"sync/todo.dat"_s, "old"));
    QVERIFY(QFile::link(u"sync/far.dat"_s, u"hop.dat"_s));
    QCOMPARE(symlink("near.dat", "sync/hop.dat"), 0); // sync/near.dat, not ./near.dat
    QVERIFY(QFile::link(u"loop.dat"_s, u"loop.dat"_s) || symlink("loop.dat", "loop.dat") == 0);
    if (link.startsWith(u"<abs>"_s))
        link = scratch->filePath(link.mid(5));
    QCOMPARE(symlink(QFile::encodeName(link).constData(), "memo.dat"), 0);

    const StoreStatus status = replaceStoredFile(u"memo.dat"_s, "new");
    QCOMPARE(int(status.error), error);
    QVERIFY(QFileInfo(u"memo.dat"_s).isSymLink());
    QCOMPARE(QFile::symLinkTarget(u"memo.dat"_s), QFileInfo(link).absoluteFilePath());
    if (!target.isEmpty())
        QCOMPARE(fileBytes(target), QByteArray("new"));
}

// Saved by root, a user's memo stays the user's, or its owner could no longer read it.
void TestStoredFile::ownerAndGroupAreKept()
{
    if (geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, "old"));
    QCOMPARE(chown("memo.dat", 65534, 65534), 0);
    QCOMPARE(chmod("memo.dat", 0600), 0);
    QVERIFY(replaceStoredFile(u"memo.dat"_s, "new").ok());
    struct stat st;
    QCOMPARE(stat("memo.dat", &st), 0);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("new"));
}

// The rename would pass over a read-only file's mode, root or not.
void TestStoredFile::fileNobodyMayWriteIsLeftAlone()
{
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, "old"));
    QCOMPARE(chmod("memo.dat", 0444), 0);
    QVERIFY(!mayReplace(u"memo.dat"_s));
    QCOMPARE(replaceStoredFile(u"memo.dat"_s, "new").error, FileError::NoPermission);
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("old"));
    QCOMPARE(everything(), QStringList{u"memo.dat"_s});
    QVERIFY(mayReplace(u"not yet.dat"_s));
}

void TestStoredFile::replacementKeepsAVersionItDidNotSee_data()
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

void TestStoredFile::replacementKeepsAVersionItDidNotSee()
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
void TestStoredFile::fullDiskKeepsEarlierFile()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const auto setUpFailed = [](const char *step) {
        return u"set-up failed: %1: %2"_s.arg(QLatin1StringView(step), qt_error_string(errno));
    };
    const int context = fsopen("tmpfs", FSOPEN_CLOEXEC);
    if (context < 0)
        QFAIL(qPrintable(setUpFailed("fsopen(tmpfs)")));
    const auto closeContext = qScopeGuard([context] { ::close(context); });
    if (fsconfig(context, FSCONFIG_SET_STRING, "size", "16k", 0) != 0 ||
        fsconfig(context, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) != 0)
        QFAIL(qPrintable(setUpFailed("a tmpfs of 16 KiB")));
    const int mounted = fsmount(context, FSMOUNT_CLOEXEC, 0);
    if (mounted < 0)
        QFAIL(qPrintable(setUpFailed("fsmount")));
    const auto unmount = qScopeGuard([mounted] { ::close(mounted); });
    const QString small = u"/proc/self/fd/%1"_s.arg(mounted);
    if (!QFileInfo(small).isDir())
        QFAIL(qPrintable(setUpFailed("the small file system through /proc/self/fd")));

    const QString memo = small + u"/memo.dat"_s;
    QVERIFY(replaceStoredFile(memo, "\"old\"\r\n").ok());
    const StoreStatus status = replaceStoredFile(memo, QByteArray(64 * 1024, 'x'));
    QCOMPARE(status.error, FileError::DiskFull);
    QCOMPARE(readStoredFile(memo).bytes, QByteArray("\"old\"\r\n"));
    QCOMPARE(QDir(small).entryList(QDir::Files | QDir::Hidden), QStringList{u"memo.dat"_s});
}

void TestStoredFile::vanishedFolderIsNamed()
{
    QVERIFY(QDir().mkdir(u"gone"_s));
    QVERIFY(QDir::setCurrent(u"gone"_s));
    QVERIFY(QDir(scratch->path()).rmdir(u"gone"_s));
    QCOMPARE(replaceStoredFile(u"todo.dat"_s, "x").error, FileError::FolderGone);
}

void TestStoredFile::staleTemporariesAreRemoved()
{
    // clang-format off
    const QStringList stale = {u".todo.dat.saving-a1B2c3"_s, u". 2005年 7月 12日の予定.dat.saving-Zz9yY8"_s};
    const QStringList kept  = {u"todo.dat"_s, u"todo.dat.backup"_s, u".todo.dat.saving-toolong"_s,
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

void TestStoredFile::siblingNamesNeverTakeAnExistingName()
{
    QCOMPARE(unusedSiblingName(u"todo.dat"_s, u"conflict"_s), u"todo.conflict.dat"_s);
    MBP_REQUIRE(writeBytes(u"todo.conflict.dat"_s, "x"));
    QCOMPARE(unusedSiblingName(u"todo.dat"_s, u"conflict"_s), u"todo.conflict-2.dat"_s);
    QCOMPARE(unusedSiblingName(u" 2005年 7月 12日の予定.dat"_s, u"recovered"_s, u"txt"_s),
             u" 2005年 7月 12日の予定.recovered.txt"_s);
}

QTEST_GUILESS_MAIN(TestStoredFile)
#include "tst_stored_file.moc"
