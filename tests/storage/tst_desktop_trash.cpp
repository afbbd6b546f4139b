/*
 * Tests homeTrashFolder and moveToDesktopTrash, which move a file into a trash laid out the
 * freedesktop.org way: the file goes under files/ and a .trashinfo record under info/ with its
 * path and the given deletion time. Each test works inside its own ScratchFolder and moves a
 * conflict copy of a memo. The tests check where the trash is found or made and the modes it gets,
 * how names are numbered when taken, refusal of missing and non-regular files, and the choice of
 * trash on a separate file system.
 */
#include "desktop_trash.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// Fixed so that expectedInfo can spell out the exact DeletionDate.
const QDateTime DeletedAt(QDate(2026, 12, 13), QTime(7, 55, 37));
const QString Copy = u" 2026年 12月 13日の予定.conflict.dat"_s;

int modeOf(const QString &path)
{
    struct stat st;
    // lstat does not follow links. The mode is masked to the permission, setuid, setgid and sticky
    // bits, and a missing path gives -1.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

QString realPath(const QString &path)
{
    // Resolves links and "." or ".." parts, to match the absolute path the trash record holds.
    return QFileInfo(path).canonicalFilePath();
}

// The record of a trashed file, as the freedesktop.org trash layout spells it.
QByteArray expectedInfo(const QString &path)
{
    // Percent-encodes everything in the path except '/', so the Japanese name and the leading
    // space are escaped while the separators stay.
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") +
           "\nDeletionDate=2026-12-13T07:55:37\n";
}

} // namespace

class TestDesktopTrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void homeTrash_data();
    void homeTrash();
    void nameTakenInTheTrash();
    void onlyRegularFilesAreTrashed_data();
    void onlyRegularFilesAreTrashed();
    void fileGoneIsReportedGone();
    void otherFileSystem_data();
    void otherFileSystem();
};

void TestDesktopTrash::homeTrash_data()
{
    QTest::addColumn<QString>("dataHome"); // under the scratch folder
    QTest::addColumn<bool>("present");
    QTest::newRow("data folder present") << u"data"_s << true;
    QTest::newRow("data folder missing") << u"home/.local/share"_s << false;
}

// The file goes to $XDG_DATA_HOME/Trash, made as the freedesktop.org trash layout asks when it is missing,
// and nothing is left in the memos' folder or outside the test's own folder.
void TestDesktopTrash::homeTrash()
{
    QFETCH(QString, dataHome);
    QFETCH(bool, present);
    // A per-user trash under the temporary folder. The last check requires its existence to be
    // unchanged, so the move must not fall back to it.
    const QString tempTrash = QDir::temp().filePath(u".Trash-%1"_s.arg(::getuid()));
    const bool tempTrashBefore = QFileInfo::exists(tempTrash);
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    QVERIFY(QDir().mkdir(u"memos"_s));
    if (present)
        QVERIFY(QDir().mkpath(dataHome));
    writeBytes(u"memos/"_s + Copy, "\"theirs\"\r\n");
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    // homeTrashFolder is given the variable only for the duration of the call, and the old value
    // is restored right after.
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(dataHome)));
    const QString trash = homeTrashFolder();
    qputenv("XDG_DATA_HOME", oldDataHome);
    QCOMPARE(trash, scratch.filePath(dataHome + u"/Trash"_s));

    // From inside the memos' folder, where a fallback to the working folder would land.
    QVERIFY(QDir::setCurrent(u"memos"_s));
    const FileStatus moved = moveToDesktopTrash(Copy, trash, DeletedAt);
    QVERIFY(QDir::setCurrent(u".."_s));
    QVERIFY2(moved.ok(), qPrintable(moved.systemText));
    QCOMPARE(entries(u"memos"_s), QStringList());
    QCOMPARE(fileBytes(trash + u"/files/"_s + Copy), QByteArray("\"theirs\"\r\n"));
    // Path is absolute for the home trash, built from the canonical path of the memos folder.
    QCOMPARE(fileBytes(trash + u"/info/"_s + Copy + u".trashinfo"_s),
             expectedInfo(realPath(u"memos"_s) + u'/' + Copy));
    for (const QString &folder : {trash, trash + u"/files"_s, trash + u"/info"_s})
        QCOMPARE(modeOf(folder), 0700);
    if (!present)
        QCOMPARE(modeOf(scratch.filePath(dataHome)), 0700);
    QCOMPARE(QFileInfo::exists(tempTrash), tempTrashBefore);
}

// A file of the same name in the trash already is kept, and so is the new one.
void TestDesktopTrash::nameTakenInTheTrash()
{
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    const QString trash = scratch.filePath(u"Trash"_s);
    for (const QByteArray &text :
         {QByteArray("first"), QByteArray("second"), QByteArray("third")}) {
        writeBytes(Copy, text);
        const FileStatus moved = moveToDesktopTrash(Copy, trash, DeletedAt);
        QVERIFY2(moved.ok(), qPrintable(moved.systemText));
    }
    // chopped(4) removes ".dat". Later copies get ".2" and ".3" before the extension, while the
    // first keeps its name.
    const QString stem = Copy.chopped(4);
    QCOMPARE(fileBytes(trash + u"/files/"_s + Copy), QByteArray("first"));
    QCOMPARE(fileBytes(trash + u"/files/"_s + stem + u".2.dat"_s), QByteArray("second"));
    QCOMPARE(fileBytes(trash + u"/files/"_s + stem + u".3.dat"_s), QByteArray("third"));
    // One record for each of the three files.
    QCOMPARE(entries(trash + u"/info"_s).size(), 3);
    QVERIFY(!QFileInfo::exists(Copy));
}

void TestDesktopTrash::onlyRegularFilesAreTrashed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file") << u"link"_s;
    QTest::newRow("a folder") << u"folder"_s;
    QTest::newRow("a FIFO") << u"fifo"_s;
}

void TestDesktopTrash::onlyRegularFilesAreTrashed()
{
    QFETCH(QString, kind);
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    const QByteArray name = QFile::encodeName(Copy);
    if (kind == u"link"_s) {
        writeBytes(u"target"_s, "kept");
        // The link must be refused, and its target must be left untouched.
        QVERIFY(::symlink("target", name.constData()) == 0);
    } else if (kind == u"folder"_s) {
        QVERIFY(QDir().mkdir(Copy));
    } else {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    }
    const FileStatus moved = moveToDesktopTrash(Copy, scratch.filePath(u"Trash"_s), DeletedAt);
    // The entry is refused and is still in place, still not a regular file.
    QCOMPARE(moved.error, FileError::NotRegularFile);
    struct stat st;
    QVERIFY(::lstat(name.constData(), &st) == 0);
    QVERIFY(!S_ISREG(st.st_mode));
    QVERIFY(!QFileInfo::exists(scratch.filePath(u"Trash/files/"_s + Copy)));
    if (kind == u"link"_s)
        QCOMPARE(fileBytes(u"target"_s), QByteArray("kept"));
}

void TestDesktopTrash::fileGoneIsReportedGone()
{
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    const FileStatus moved = moveToDesktopTrash(Copy, scratch.filePath(u"Trash"_s), DeletedAt);
    QCOMPARE(moved.error, FileError::Missing);
    // Nothing is created for a missing file, not even the trash folder.
    QCOMPARE(entries(scratch.path()), QStringList());
}

void TestDesktopTrash::otherFileSystem_data()
{
    QTest::addColumn<QString>("prepared");  // what the top directory holds beforehand
    QTest::addColumn<QString>("trashedTo"); // the trash used, under the top directory; empty: none
    // %1 is filled with the uid when the path is built below. An empty column means the move must
    // be refused.
    QTest::newRow("nothing: .Trash-$uid is made") << u""_s << u".Trash-%1"_s;
    // Inside an administrator's sticky .Trash, the user's trash is the subfolder named by the uid.
    QTest::newRow("the administrator's sticky .Trash") << u"sticky .Trash"_s << u".Trash/%1"_s;
    QTest::newRow(".Trash without the sticky bit is not used")
        << u"plain .Trash"_s << u".Trash-%1"_s;
    QTest::newRow(".Trash-$uid a link is not used") << u"linked .Trash-uid"_s << u""_s;
    QTest::newRow(".Trash-$uid a file: no trash") << u"file .Trash-uid"_s << u""_s;
}

// A memo folder on a file system of its own (a tmpfs in a mount namespace of the test's own)
// uses that file system's top directory as the freedesktop.org trash layout allows, or none: the file is
// never copied to the home trash across file systems.
void TestDesktopTrash::otherFileSystem()
{
    QFETCH(QString, prepared);
    QFETCH(QString, trashedTo);
    ScratchFolder scratch;
    QVERIFY(scratch.isReady());
    QVERIFY(QDir().mkdir(u"top"_s));
    const QByteArray top = QFile::encodeName(scratch.filePath(u"top"_s));
    // Making the mounts private keeps the tmpfs out of sight of other processes. Without
    // permission to do so, the test is skipped.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", top.constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("a file system of its own needs a mount namespace, which this process may not make");
    // Detaches the tmpfs when the test leaves this scope, including the early return and failed
    // checks.
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{top};

    const QString uid = QString::number(::getuid());
    QVERIFY(QDir().mkdir(u"top/memos"_s));
    writeBytes(u"top/memos/"_s + Copy, "\"theirs\"\r\n");
    if (prepared == u"sticky .Trash"_s) {
        QVERIFY(QDir().mkdir(u"top/.Trash"_s));
        // 01777 sets the sticky bit, the only kind of .Trash that may be used.
        QVERIFY(::chmod(top + "/.Trash", 01777) == 0);
    } else if (prepared == u"plain .Trash"_s) {
        QVERIFY(QDir().mkdir(u"top/.Trash"_s));
        QVERIFY(::chmod(top + "/.Trash", 0777) == 0);
    } else if (prepared == u"linked .Trash-uid"_s) {
        QVERIFY(QDir().mkdir(u"top/elsewhere"_s));
        // A .Trash-uid that is a link to a folder. It must not be followed.
        QVERIFY(::symlink("elsewhere", top + "/.Trash-" + uid.toLatin1()) == 0);
    } else if (prepared == u"file .Trash-uid"_s) {
        writeBytes(u"top/.Trash-"_s + uid, "in the way");
    }

    const QString homeTrash = scratch.filePath(u"data/Trash"_s);
    const FileStatus moved = moveToDesktopTrash(u"top/memos/"_s + Copy, homeTrash, DeletedAt);
    // In every row the home trash stays empty, so nothing is copied across file systems.
    QCOMPARE(entries(scratch.filePath(u"data"_s)), QStringList());
    if (trashedTo.isEmpty()) {
        QVERIFY(!moved.ok());
        // When refused, the error text says there is no trash and the memo stays where it was.
        QVERIFY2(moved.systemText.contains(u"no trash"_s), qPrintable(moved.systemText));
        QCOMPARE(fileBytes(u"top/memos/"_s + Copy), QByteArray("\"theirs\"\r\n"));
        if (prepared == u"linked .Trash-uid"_s)
            QCOMPARE(entries(u"top/elsewhere"_s), QStringList());
        return;
    }
    QVERIFY2(moved.ok(), qPrintable(moved.systemText));
    const QString trash = u"top/"_s + trashedTo.arg(uid);
    QCOMPARE(entries(u"top/memos"_s), QStringList());
    QCOMPARE(fileBytes(trash + u"/files/"_s + Copy), QByteArray("\"theirs\"\r\n"));
    // Relative to the top directory there.
    QCOMPARE(fileBytes(trash + u"/info/"_s + Copy + u".trashinfo"_s),
             expectedInfo(u"memos/"_s + Copy));
    // The trash that was used, made or reused, has mode 0700.
    QCOMPARE(modeOf(trash), 0700);
}

QTEST_GUILESS_MAIN(TestDesktopTrash)
#include "tst_desktop_trash.moc"
