/*
 * Tests how a memo's versions are recognised, listed, read, moved to the trash and counted per
 * day. versionKind feeds candidate names through versionKindOf to check which name patterns belong
 * to a given memo and which kind each reports, including engines' copies of this program's own
 * files. findVersions, readVersion and moveVersionToTrash then run on real files in a scratch
 * folder that init creates and cleanup drops for each test. MemoOverview and memoVersionCounts
 * must agree on per-day counts, and the last test follows a rename into the folder through
 * MemoFolder's changed signal.
 */
#include "memo_folder_here.h"
#include "memo_overview.h"
#include "memo_versions.h"

#include "day13_memo.h"
#include "file_bytes.h"
#include "require.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// Chops the last four characters, which for a name ending in ".dat" leaves the stem that versions
// begin with; "x.dat" gives "x". The extension is assumed, not checked.
QString stemOf(const QString &memo)
{
    return memo.left(memo.size() - 4);
}

// Sets both the access and the modification time to when, so that a listing sorted by modification
// time has a known order.
void setModified(const QString &fileName, time_t when)
{
    const utimbuf times{when, when};
    QVERIFY(::utime(QFile::encodeName(fileName).constData(), &times) == 0);
}

// Keeps the order of versions, so that comparing against an expected list also checks the
// newest-first order.
QStringList namesOf(const QList<MemoVersion> &versions)
{
    QStringList names;
    for (const MemoVersion &v : versions)
        names.append(v.fileName);
    return names;
}

} // namespace

class TestMemoVersions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void versionKind_data();
    void versionKind();
    void everyKindIsFoundNewestFirst();
    void versionText_data();
    void versionText();
    void versionSize_data();
    void versionSize();
    void removedVersionGoesToTheTrash();
    void onlyARegularFileGoesToTheTrash_data();
    void onlyARegularFileGoesToTheTrash();
    void overviewCountsEachDaysVersions();
    void versionArrivingByRenameIsSeen();

private:
    // Held in an optional so that each test's folder is made in init and torn down in cleanup;
    // only one is alive at a time.
    std::optional<ScratchFolder> scratch;
};

void TestMemoVersions::init()
{
    scratch.emplace();
    // If the folder is not ready, the failure here keeps the test function from running, before it
    // writes any file.
    QVERIFY(scratch->isReady());
}

void TestMemoVersions::cleanup()
{
    scratch.reset();
}

void TestMemoVersions::versionKind_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<int>("kind"); // -1: not a version of memo
    // Day13 without its extension; most candidates are built from it, so they differ from the
    // memo's name only in what follows the stem.
    const QString s = stemOf(Day13);
    // Matches the -1 that versionKind reports when versionKindOf finds no kind.
    const int none = -1;
    // clang-format off
    QTest::newRow("own conflict copy")          << Day13 << s + u".conflict.dat"_s    << int(VersionKind::ConflictCopy);
    // Numbered conflict copies are accepted with one or two digits after "conflict-"; the row for
    // 0 below is refused.
    QTest::newRow("second own conflict copy")   << Day13 << s + u".conflict-2.dat"_s  << int(VersionKind::ConflictCopy);
    QTest::newRow("twelfth own conflict copy")  << Day13 << s + u".conflict-12.dat"_s << int(VersionKind::ConflictCopy);
    QTest::newRow("conflict copy numbered 0")   << Day13 << s + u".conflict-0.dat"_s  << none;
    // Each of this program's own kinds is tied to one extension: conflict copies only as .dat and
    // recovery files only as .txt, as the neighbouring rows show.
    QTest::newRow("conflict copy as .txt")      << Day13 << s + u".conflict.txt"_s    << none;
    QTest::newRow("recovery file")              << Day13 << s + u".recovered.txt"_s   << int(VersionKind::Recovered);
    QTest::newRow("third recovery file")        << Day13 << s + u".recovered-3.txt"_s << int(VersionKind::Recovered);
    QTest::newRow("recovery file as .dat")      << Day13 << s + u".recovered.dat"_s   << none;
    // The engine's mark needs an eight-digit date, a time and a non-empty device part, and it must
    // come before the extension; each of the next three rows breaks one of these.
    QTest::newRow("Syncthing")                  << Day13 << s + u".sync-conflict-20261213-101530-ABCDEF7.dat"_s << int(VersionKind::Syncthing);
    QTest::newRow("Syncthing, short date")      << Day13 << s + u".sync-conflict-2026121-101530-ABCDEF7.dat"_s  << none;
    QTest::newRow("Syncthing, no device")       << Day13 << s + u".sync-conflict-20261213-101530-.dat"_s        << none;
    QTest::newRow("Syncthing, extension first") << Day13 << Day13 + u".sync-conflict-20261213-101530-ABCDEF7"_s    << none;
    // A conflicted copy with date and time is one kind; a name before "conflicted copy" with only
    // a date is another; a blank name, or no time without a name, gives none.
    QTest::newRow("Nextcloud")                  << Day13 << s + u" (conflicted copy 2026-12-13 101530).dat"_s   << int(VersionKind::Nextcloud);
    QTest::newRow("Nextcloud, no time")         << Day13 << s + u" (conflicted copy 2026-12-13).dat"_s          << none;
    QTest::newRow("Dropbox")                    << Day13 << s + u" (Hanako's conflicted copy 2026-12-13).dat"_s << int(VersionKind::Dropbox);
    QTest::newRow("Dropbox, machine's name")    << Day13 << s + u" (desk-pc (2) conflicted copy 2026-12-13).dat"_s << int(VersionKind::Dropbox);
    QTest::newRow("Dropbox, nobody's")          << Day13 << s + u" ( conflicted copy 2026-12-13).dat"_s         << none;
    // The memo is never its own version, and an engine's temporary named from it is not one
    // either.
    QTest::newRow("the memo itself")            << Day13 << Day13                                               << none;
    QTest::newRow("Syncthing's temporary")      << Day13 << u".syncthing."_s + Day13 + u".tmp"_s                << none;
    // These two rows swap memo and candidate: a candidate must start with this memo's own stem,
    // not just with a stem from the same month.
    QTest::newRow("the 1st's copy, not the 13th's") << Day13 << stemOf(MemoFolder::dayMemoName(2026, 12, 1)) + u".conflict.dat"_s << none;
    QTest::newRow("the 13th's copy, not the 1st's") << MemoFolder::dayMemoName(2026, 12, 1) << s + u".conflict.dat"_s << none;
    // The to-do file has versions by the same rules as a day memo.
    QTest::newRow("to-do conflict copy")        << u"todo.dat"_s << u"todo.conflict.dat"_s                            << int(VersionKind::ConflictCopy);
    QTest::newRow("to-do Syncthing copy")       << u"todo.dat"_s << u"todo.sync-conflict-20261213-101530-ABCDEF7.dat"_s << int(VersionKind::Syncthing);
    // Engines' copies of this program's own files, and copies of copies: still what they hold.
    QTest::newRow("Syncthing copy of a recovery file") << Day13 << s + u".recovered.sync-conflict-20261213-075537-CXVABG7.txt"_s << int(VersionKind::Recovered);
    // A copy of a copy reports the kind of the file copied, however many engine marks follow, so
    // that inner kind's extension rule still holds, as the ".recovered ... .dat" row below shows.
    QTest::newRow("Syncthing copy of a conflict copy") << Day13 << s + u".conflict.sync-conflict-20261213-075537-CXVABG7.dat"_s  << int(VersionKind::ConflictCopy);
    QTest::newRow("Syncthing copy of conflict-2")      << Day13 << s + u".conflict-2.sync-conflict-20261213-075537-CXVABG7.dat"_s << int(VersionKind::ConflictCopy);
    QTest::newRow("Syncthing copy of a copy")          << Day13 << s + u".recovered.sync-conflict-20261213-075537-CXVABG7.sync-conflict-20261213-080000-ZZZZZZZ.txt"_s << int(VersionKind::Recovered);
    QTest::newRow("Syncthing copy of its own copy")    << Day13 << s + u".sync-conflict-20261213-075537-CXVABG7.sync-conflict-20261213-080000-ZZZZZZZ.dat"_s << int(VersionKind::Syncthing);
    QTest::newRow("recovery copy with .dat")           << Day13 << s + u".recovered.sync-conflict-20261213-075537-CXVABG7.dat"_s << none;
    QTest::newRow("Nextcloud copy of a recovery file") << Day13 << s + u".recovered (conflicted copy 2026-12-13 101530).txt"_s << int(VersionKind::Recovered);
    QTest::newRow("Dropbox copy of a conflict copy")   << Day13 << s + u".conflict (Hanako's conflicted copy 2026-12-13).dat"_s << int(VersionKind::ConflictCopy);
    // A " (n)" suffix with a positive number is the numbered kind; the last rows show that 0, an
    // empty number or a missing parenthesis are refused.
    QTest::newRow("Dropbox numbered copy")             << Day13 << s + u" (1).dat"_s            << int(VersionKind::Numbered);
    QTest::newRow("Dropbox twelfth numbered copy")     << Day13 << s + u" (12).dat"_s           << int(VersionKind::Numbered);
    QTest::newRow("numbered copy of a recovery file")  << Day13 << s + u".recovered (1).txt"_s  << int(VersionKind::Recovered);
    QTest::newRow("to-do numbered copy")               << u"todo.dat"_s << u"todo (2).dat"_s   << int(VersionKind::Numbered);
    QTest::newRow("to-do Syncthing copy of recovery")  << u"todo.dat"_s << u"todo.recovered.sync-conflict-20261213-075537-CXVABG7.txt"_s << int(VersionKind::Recovered);
    QTest::newRow("numbered 0")                        << Day13 << s + u" (0).dat"_s            << none;
    QTest::newRow("numbered, no number")               << Day13 << s + u" ().dat"_s             << none;
    QTest::newRow("numbered, not closed")              << Day13 << s + u" (1.dat"_s             << none;
    // Anything between the engine's mark and the extension makes the name unknown.
    QTest::newRow("Syncthing mark, then junk")         << Day13 << s + u".sync-conflict-20261213-075537-CXVABG7.old.dat"_s << none;
    // clang-format on
}

void TestMemoVersions::versionKind()
{
    QFETCH(QString, memo);
    QFETCH(QString, candidate);
    QFETCH(int, kind);
    const std::optional<VersionKind> found = versionKindOf(memo, candidate);
    // An absent kind becomes -1 so that the result compares against the int column.
    QCOMPARE(found ? int(*found) : -1, kind);
}

// Every kind of version is found; what only looks like one, or belongs to the engine, is not.
void TestMemoVersions::everyKindIsFoundNewestFirst()
{
    const QString s = stemOf(Day13);
    MBP_REQUIRE(writeBytes(Day13, StoredYotei));
    const QStringList versions = {
        s + u".conflict.dat"_s,
        s + u".recovered.txt"_s,
        s + u".sync-conflict-20261213-101530-ABCDEF7.dat"_s,
        s + u" (conflicted copy 2026-12-13 101530).dat"_s,
        s + u" (Hanako's conflicted copy 2026-12-13).dat"_s,
        s + u".recovered.sync-conflict-20261213-075537-CXVABG7.txt"_s,
        s + u".conflict.sync-conflict-20261213-075537-CXVABG7.dat"_s,
        s + u" (1).dat"_s,
    };
    // A fixed start that counts down one second per file gives every version a distinct, known
    // age.
    time_t when = 1'800'000'000;
    for (const QString &v : versions) {
        MBP_REQUIRE(writeBytes(v, StoredYotei));
        setModified(v, when--); // the list above is newest first
    }
    // Not versions: another day's copy, the engine's temporary, a directory by a version's name,
    // the engine's folder marker and its kept old versions.
    MBP_REQUIRE(writeBytes(stemOf(MemoFolder::dayMemoName(2026, 12, 14)) + u".conflict.dat"_s, StoredYotei));
    MBP_REQUIRE(writeBytes(u".syncthing."_s + Day13 + u".tmp"_s, StoredYotei));
    // A directory carrying a version's name must be skipped, though the name alone would match.
    QVERIFY(QDir().mkdir(s + u".conflict-2.dat"_s));
    QVERIFY(QDir().mkdir(u".stfolder"_s));
    QVERIFY(QDir().mkdir(u".stversions"_s));
    // A matching name inside the engine's kept-versions subfolder must not be found, so the search
    // stays in the memo's own folder.
    MBP_REQUIRE(writeBytes(u".stversions/"_s + s + u".conflict-3.dat"_s, StoredYotei));

    const QList<MemoVersion> found = findVersions(Day13);
    // Comparing the names with the full list proves at once that every kind was found, nothing
    // else was, and the order is newest first.
    QCOMPARE(namesOf(found), versions);
    QCOMPARE(found.first().modified.toSecsSinceEpoch(), 1'800'000'000);
    QCOMPARE(found.at(1).kind, VersionKind::Recovered);
    QCOMPARE(found.at(5).kind, VersionKind::Recovered);
    // copiedBy records the engine that copied one of this program's own files; a plain recovery
    // file has none.
    QCOMPARE(found.at(5).copiedBy, std::optional<VersionKind>(VersionKind::Syncthing));
    QCOMPARE(found.at(1).copiedBy, std::nullopt);
}

void TestMemoVersions::versionText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("clean");
    // clang-format off
    QTest::newRow("day memo in code page 932")  << int(VersionKind::ConflictCopy) << StoredYotei << u"予定"_s << true;
    // A record is quoted and ends in CR LF; the quotes are dropped and CR LF inside becomes one
    // line feed, while a comma inside the quotes stays text.
    QTest::newRow("two lines, CR LF")           << int(VersionKind::Syncthing) << QByteArray("\"a,b\r\nc\"\r\n") << u"a,b\nc"_s << true;
    // A to-do record begins with a #-delimited date and a comma; only the quoted memo after it
    // becomes the text.
    QTest::newRow("to-do copy: date, memo")     << int(VersionKind::Nextcloud) << QByteArray("#2026-12-13#,\"\x97\x5C\x92\xE8\"\r\n") << u"予定"_s << true;
    // Recovery files are read as UTF-8 text, not as record lines.
    QTest::newRow("recovery file in UTF-8")     << int(VersionKind::Recovered) << u"予定\n〜"_s.toUtf8() << u"予定\n〜"_s << true;
    QTest::newRow("recovery file, broken UTF-8") << int(VersionKind::Recovered) << QByteArray("a\xff") << u"a\uFFFD"_s << false;
    // A line that is not a quoted record is taken whole as text, decoded as a record's text would
    // be.
    QTest::newRow("not a record line")          << int(VersionKind::Dropbox) << QByteArray("12.5 plain \x97\x5C\x92\xE8") << u"12.5 plain 予定"_s << true;
    // clang-format on
}

void TestMemoVersions::versionText()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, clean);
    MBP_REQUIRE(writeBytes(u"version"_s, bytes));
    // The version is built inline from a name and a kind with its remaining fields left default,
    // so the kind alone decides how the bytes are read.
    const VersionText read = readVersion({u"version"_s, VersionKind(kind), {}});
    QVERIFY(read.status.ok());
    QCOMPARE(read.text, text);
    QCOMPARE(read.clean, clean);
}

void TestMemoVersions::versionSize_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("readable");
    // The rows around this size show the limit: exactly 4 MiB is read and one byte more is
    // refused, except for recovery files.
    const qint64 fourMiB = 4 * 1024 * 1024;
    // clang-format off
    // A 2.8 MB memo in code page 932 takes about 4.25 MB in UTF-8, as a recovery file keeps it.
    QTest::newRow("recovery file of a 2.8 MB memo")   << int(VersionKind::Recovered)    << qint64(4'250'000) << true;
    QTest::newRow("recovery file of 20 MB typed")     << int(VersionKind::Recovered)    << qint64(20'000'000) << true;
    QTest::newRow("foreign copy of 4 MiB")            << int(VersionKind::Syncthing)    << fourMiB     << true;
    QTest::newRow("foreign copy over 4 MiB")          << int(VersionKind::Syncthing)    << fourMiB + 1 << false;
    QTest::newRow("conflict copy over 4 MiB")         << int(VersionKind::ConflictCopy) << fourMiB + 1 << false;
    // clang-format on
}

// The size limit guards against files this program did not write; its own recovery files,
// which hold whatever was typed, are read whatever their size.
void TestMemoVersions::versionSize()
{
    QFETCH(int, kind);
    QFETCH(qint64, size);
    QFETCH(bool, readable);
    const bool utf8 = VersionKind(kind) == VersionKind::Recovered;
    // Lines of 予定 and a line break: 7 bytes in UTF-8, 5 as a record line's text.
    const QByteArray line = utf8 ? u"予定\n"_s.toUtf8() : QByteArray("\x97\x5C\x92\xE8\r\n");
    QByteArray bytes = utf8 ? QByteArray() : QByteArray("\"");
    qsizetype lines = 0;
    // Whole lines are added while three bytes stay free for the closing quote and CR LF. With size
    // 20 in the record form, bytes grows 1, 6, 11, 16 and stops since 16 + 5 + 3 > 20, giving
    // three lines.
    for (; bytes.size() + line.size() + 3 <= size; ++lines)
        bytes += line;
    // Padding fills the rest; in the size-20 example one 'x' plus the 3 closing bytes reach 20,
    // while in UTF-8 the x's also take the three reserved bytes.
    bytes += QByteArray(size - bytes.size() - (utf8 ? 0 : 3), 'x');
    if (!utf8)
        bytes += "\"\r\n";
    QCOMPARE(bytes.size(), size);
    MBP_REQUIRE(writeBytes(u"version"_s, bytes));
    const VersionText read = readVersion({u"version"_s, VersionKind(kind), {}});
    QCOMPARE(read.status.ok(), readable);
    if (readable) {
        QVERIFY(read.text.startsWith(u"予定\n予定\n"_s));
        // The count of lines read must equal the count written, so nothing was cut or lost.
        QCOMPARE(read.text.count(u'定'), lines);
    } else {
        // Refusal is reported as FileError::TooLarge, not as a general read failure.
        QCOMPARE(read.status.error, FileError::TooLarge);
    }
}

// A copy the user removes can still be had back from the desktop's trash.
void TestMemoVersions::removedVersionGoesToTheTrash()
{
    // The trash in the test's own folder, on the memos' file system.
    QVERIFY(QDir().mkdir(u"home"_s));
    QDir home(u"home"_s);
    const QString copy = stemOf(Day13) + u".conflict.dat"_s;
    MBP_REQUIRE(writeBytes(Day13, StoredYotei));
    MBP_REQUIRE(writeBytes(copy, "\"old\"\r\n"));

    // The first version found is moved with a fixed deletion time into a trash root given
    // explicitly, so the desktop's own trash is untouched.
    const FileStatus moved =
        moveVersionToTrash(findVersions(Day13).value(0),
                           QDateTime(QDate(2026, 12, 13), QTime(8, 0)), home.filePath(u"Trash"_s));
    QVERIFY2(moved.ok(), qPrintable(moved.systemText));
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(fileBytes(Day13), StoredYotei);
    // The trash keeps the files/ and info/ layout, with a .trashinfo entry named after the moved
    // file.
    QCOMPARE(fileBytes(home.filePath(u"Trash/files/"_s + copy)), QByteArray("\"old\"\r\n"));
    QVERIFY(QFileInfo::exists(home.filePath(u"Trash/info/"_s + copy + u".trashinfo"_s)));
}

void TestMemoVersions::onlyARegularFileGoesToTheTrash_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("link to a regular file") << u"link"_s;
    QTest::newRow("dangling link") << u"dangling"_s;
    QTest::newRow("folder") << u"folder"_s;
    QTest::newRow("FIFO") << u"fifo"_s;
}

// A version seen earlier whose name now stands for something else: that is not the user's
// copy, and a link's target is not this program's either.
void TestMemoVersions::onlyARegularFileGoesToTheTrash()
{
    QFETCH(QString, kind);
    QVERIFY(QDir().mkdir(u"home"_s));
    QDir home(u"home"_s);
    const QString copy = stemOf(Day13) + u".conflict.dat"_s;
    const QByteArray path = QFile::encodeName(copy);
    MBP_REQUIRE(writeBytes(u"elsewhere.dat"_s, "\"old\"\r\n"));
    if (kind == u"link"_s)
        QCOMPARE(symlink("elsewhere.dat", path.constData()), 0);
    else if (kind == u"dangling"_s)
        QCOMPARE(symlink("nothing.dat", path.constData()), 0);
    else if (kind == u"folder"_s)
        QVERIFY(QDir().mkdir(copy));
    else
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
    // lstat reads the entry itself, not a link's target; the inode taken here proves afterwards
    // that the same entry is still in place.
    struct stat before;
    QCOMPARE(lstat(path.constData(), &before), 0);

    const FileStatus moved =
        moveVersionToTrash({copy, VersionKind::ConflictCopy, {}},
                           QDateTime(QDate(2026, 12, 13), QTime(8, 0)), home.filePath(u"Trash"_s));
    // Every non-regular entry is refused with NotRegularFile, whatever the kind stored in the
    // version says.
    QCOMPARE(moved.error, FileError::NotRegularFile);
    struct stat after;
    QCOMPARE(lstat(path.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    // For the link row, the target's bytes must be unchanged and nothing may appear in the trash.
    QCOMPARE(fileBytes(u"elsewhere.dat"_s), QByteArray("\"old\"\r\n"));
    QVERIFY(!QFileInfo::exists(home.filePath(u"Trash/files/"_s + copy)));
}

void TestMemoVersions::overviewCountsEachDaysVersions()
{
    // Stems of December 2026 days, so that every version below is named from a real day memo.
    auto stem = [](int d) { return stemOf(MemoFolder::dayMemoName(2026, 12, d)); };
    MBP_REQUIRE(writeBytes(stem(1) + u".conflict.dat"_s, StoredYotei));
    MBP_REQUIRE(writeBytes(stem(1) + u".sync-conflict-20261213-101530-ABCDEF7.dat"_s, StoredYotei));
    MBP_REQUIRE(writeBytes(stem(13) + u".recovered.txt"_s, "a"));
    MBP_REQUIRE(writeBytes(stem(13) + u" (conflicted copy 2026-12-13 101530).dat"_s, StoredYotei));
    MBP_REQUIRE(writeBytes(stem(13) + u" (Hanako's conflicted copy 2026-12-13).dat"_s, StoredYotei));
    MBP_REQUIRE(writeBytes(stem(31) + u".conflict-2.dat"_s, StoredYotei));
    // Another month's copy and the engine's temporary count for nobody.
    MBP_REQUIRE(writeBytes(stemOf(MemoFolder::dayMemoName(2026, 11, 13)) + u".conflict.dat"_s, StoredYotei));
    MBP_REQUIRE(writeBytes(u".syncthing."_s + MemoFolder::dayMemoName(2026, 12, 2) + u".tmp"_s, StoredYotei));
    // Day 1 has two versions, day 13 three of different kinds and day 31 one numbered conflict
    // copy; the November copy and the temporary do not count for December.
    const QMap<int, int> expected{{1, 2}, {13, 3}, {31, 1}};
    QCOMPARE(memoVersionCounts(2026, 12, hereFolder()), expected);
    MemoOverview overview(hereFolder());
    QCOMPARE(overview.versionCounts(2026, 12), expected);
    // The November copy that December left out is counted for its own month.
    QCOMPARE(overview.versionCounts(2026, 11), (QMap<int, int>{{13, 1}}));
}

// A sync engine brings a file in by renaming its temporary copy into the folder: the calendar
// is woken and sees it.
void TestMemoVersions::versionArrivingByRenameIsSeen()
{
    MemoFolder &folder = hereFolder();
    MemoOverview overview(folder);
    // The spy is connected before followChanges so that no emission after watching starts can be
    // missed.
    QSignalSpy changed(&folder, &MemoFolder::changed);
    folder.followChanges();
    // Asking before anything arrives means the later answers must come from noticing the change,
    // not from a first look.
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{}));
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{}));
    // The count taken here shows below that writing outside the folder does not register as a
    // change.
    const quint64 before = folder.changeCount();

    // Written outside the folder, on the same file system, so that only the renames happen in it.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    MBP_REQUIRE(writeBytes(elsewhere.filePath(u"a"_s), StoredYotei));
    MBP_REQUIRE(writeBytes(elsewhere.filePath(u"b"_s), StoredYotei));
    QCOMPARE(folder.changeCount(), before);
    QVERIFY(QFile::rename(elsewhere.filePath(u"a"_s), stemOf(Day13) + u".sync-conflict-20261213-101530-ABCDEF7.dat"_s));
    QVERIFY(QFile::rename(elsewhere.filePath(u"b"_s), Day13));

    // Waits up to five seconds for the signal; both answers must then show the version and the
    // memo that arrived by rename.
    QVERIFY(changed.wait(5000));
    QCOMPARE(overview.versionCounts(2026, 12), (QMap<int, int>{{13, 1}}));
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{13, u"予定"_s}}));
}

QTEST_GUILESS_MAIN(TestMemoVersions)
#include "tst_memo_versions.moc"
