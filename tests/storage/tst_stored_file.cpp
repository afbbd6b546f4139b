/*
 * Tests readStoredFile, replaceStoredFile and mayReplace in a new scratch folder per test. Reading
 * accepts only regular files, reached directly or through a link, of up to 4 MiB, returning a
 * FileContents with a status and the bytes. Replacing writes new bytes under the existing name and
 * returns a StoreStatus; the tests check that a link stays a link and its target is written, and
 * that mode bits, owner and group carry over. Other kinds of entry and files nobody may write are
 * refused and left as they were. everything() is used to confirm that no extra entries are left
 * behind.
 */
#include "stored_file.h"

#include "file_bytes.h"
#include "folder_entries.h"
#include "require.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// Permission bits without Qt's "current user" ones.
constexpr QFile::Permissions ownerGroupOther = QFile::Permissions::fromInt(0x7077);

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
    void linksStayLinks_data();
    void linksStayLinks();
    void ownerAndGroupAreKept();
    void fileNobodyMayWriteIsLeftAlone();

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
    // The expected FileError, stored as an int and compared as an int.
    QTest::addColumn<int>("error");

    // clang-format off
    QTest::newRow("regular file")             << "file"        << int(FileError::None);
    QTest::newRow("link to a regular file")   << "link"        << int(FileError::None);
    QTest::newRow("missing")                  << "missing"     << int(FileError::Missing);
    // Opening a FIFO that has no writer for reading would block, so its kind must be detected
    // before it is opened.
    QTest::newRow("FIFO without a writer")    << "fifo"        << int(FileError::NotRegularFile);
    QTest::newRow("directory")                << "directory"   << int(FileError::NotRegularFile);
    // The link resolves to a device that never ends, which still counts as not a regular file.
    QTest::newRow("link to /dev/zero")        << "devzero"     << int(FileError::NotRegularFile);
    // Binding a Unix socket to a path creates a socket entry under that name.
    QTest::newRow("socket")                   << "socket"      << int(FileError::NotRegularFile);
    // clang-format on
}

void TestStoredFile::readsOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(int, error);

    const QString name = u"todo.dat"_s;
    const QByteArray bytes("#2005-07-02#,\"memo\"\r\n");
    // Stays -1 unless a socket was made; the socket is closed after the read.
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
    // Bytes come back only on success; every error leaves them empty.
    QCOMPARE(read.bytes, error == int(FileError::None) ? bytes : QByteArray());
    QCOMPARE(QFileInfo(name).exists(), kind != u"missing"_s); // reading creates nothing
}

// Files of up to 4 MiB are read; anything larger is no memo this program wrote.
void TestStoredFile::readRefusesLargeFiles()
{
    const qint64 fourMiB = 4 * 1024 * 1024;
    QFile file(u"big.dat"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize fills the file with zeros, giving exactly 4 MiB, which is read in full.
    QVERIFY(file.resize(fourMiB));
    file.close();
    QCOMPARE(readStoredFile(u"big.dat"_s).bytes.size(), fourMiB);

    // Resizing a closed QFile works through its name; one byte over the limit gives TooLarge and
    // no bytes.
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
    // The FIFO still exists and is still not a regular file.
    QVERIFY(QFileInfo(u"fifo.dat"_s).isFile() == false && QFileInfo::exists(u"fifo.dat"_s));

    QVERIFY(QFile::link(u"/dev/null"_s, u"null.dat"_s));
    QCOMPARE(replaceStoredFile(u"null.dat"_s, "x").error, FileError::NotRegularFile);
    QVERIFY(QFileInfo(u"null.dat"_s).isSymLink());
    // Both entries remain as they were, with no temporary beside them.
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
    // The target keeps its owner-read, owner-write and group-read bits after being replaced.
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
    // Some file systems drop set-ID or sticky bits on chmod, so such a mode is skipped rather than
    // failed.
    if (int(st.st_mode & 07777) != mode)
        QSKIP("this file system does not keep such a mode");
    QVERIFY(replaceStoredFile(u"memo.dat"_s, "new").ok());
    QCOMPARE(stat("memo.dat", &st), 0);
    // Masking with 07777 compares the permission and special bits and ignores the file type bits.
    QCOMPARE(int(st.st_mode & 07777), mode);
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("new"));
}

void TestStoredFile::linksStayLinks_data()
{
    QTest::addColumn<QString>("link");   // where the link points, from the folder
    QTest::addColumn<QString>("target"); // the file that ends up written; empty: none
    QTest::addColumn<int>("error");

    // clang-format off
    QTest::newRow("to a file")                     << "sync/todo.dat" << "sync/todo.dat" << int(FileError::None);
    QTest::newRow("dangling, its folder exists")   << "sync/new.dat"  << "sync/new.dat"  << int(FileError::None);
    // The "<abs>" prefix is replaced by the scratch folder's absolute path before the link is
    // made.
    QTest::newRow("dangling, absolute path")       << "<abs>sync/new.dat" << "sync/new.dat" << int(FileError::None);
    // hop.dat points to the missing sync/far.dat, so the write follows two links to create it.
    QTest::newRow("dangling through a second link") << "hop.dat"      << "sync/far.dat"  << int(FileError::None);
    QTest::newRow("relative hop from another folder") << "sync/hop.dat" << "sync/near.dat" << int(FileError::None);
    // With the link's folder missing the result is FolderGone, and no file is written.
    QTest::newRow("dangling, its folder missing")  << "gone/new.dat"  << ""              << int(FileError::FolderGone);
    // A link to itself never resolves, giving Other while the link stays as it was.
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
    // If QFile::link returns false the plain symlink call is tried instead.
    QVERIFY(QFile::link(u"loop.dat"_s, u"loop.dat"_s) || symlink("loop.dat", "loop.dat") == 0);
    if (link.startsWith(u"<abs>"_s))
        link = scratch->filePath(link.mid(5));
    QCOMPARE(symlink(QFile::encodeName(link).constData(), "memo.dat"), 0);

    const StoreStatus status = replaceStoredFile(u"memo.dat"_s, "new");
    QCOMPARE(int(status.error), error);
    QVERIFY(QFileInfo(u"memo.dat"_s).isSymLink());
    // Whatever the outcome, memo.dat still points to the same place; both sides are resolved
    // against the working directory.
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
    // Hands the file to a different uid and gid, which only root may do.
    QCOMPARE(chown("memo.dat", 65534, 65534), 0);
    QCOMPARE(chmod("memo.dat", 0600), 0);
    QVERIFY(replaceStoredFile(u"memo.dat"_s, "new").ok());
    struct stat st;
    QCOMPARE(stat("memo.dat", &st), 0);
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    // Mode 0600 lets only that owner read, so keeping the owner is what keeps the file readable
    // for them.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("new"));
}

// The rename would pass over a read-only file's mode, root or not.
void TestStoredFile::fileNobodyMayWriteIsLeftAlone()
{
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, "old"));
    QCOMPARE(chmod("memo.dat", 0444), 0);
    // mayReplace refuses a file with mode 0444 but accepts a name with no file behind it, as the
    // last check shows.
    QVERIFY(!mayReplace(u"memo.dat"_s));
    // The refusal is NoPermission, and neither the file nor the folder changes.
    QCOMPARE(replaceStoredFile(u"memo.dat"_s, "new").error, FileError::NoPermission);
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("old"));
    QCOMPARE(everything(), QStringList{u"memo.dat"_s});
    QVERIFY(mayReplace(u"not yet.dat"_s));
}

QTEST_GUILESS_MAIN(TestStoredFile)
#include "tst_stored_file.moc"
