/*
 * Tests how readMemoArchive gathers every day memo and, when asked, the to-do memo from one
 * calendar folder into a MemoArchive. Each test fills a fresh scratch folder with files named and
 * encoded the way the calendar stores them, then reads the folder back. Readable days come back in
 * date order in days. Files that cannot be read are named in unread with a reason. Files whose
 * memo is followed by further fields are named in partlyShown. Files are written by relative name
 * while the archive is read through scratch->path(), so the tests expect both to name one folder.
 */
#include "memo_archive.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QTest>

#include <optional>

#include <sys/stat.h>

using namespace mbp;

namespace {

// A day memo as the calendar stores it: one quoted text in code page 932, CR LF line breaks.
QByteArray storedMemo(const QByteArray &cp932Text)
{
    // Quotes inside the text are not doubled here; a caller wanting a literal quote passes it
    // already doubled, as memoComesBackWhole does.
    return '"' + cp932Text + "\"\r\n";
}

QString memoFileName(int y, int m, int d)
{
    // Numbers are not padded, so year 2026, month 1, day 9 gives " 2026年 1月 9日の予定.dat", with a
    // space before each number.
    return QStringLiteral(" %1年 %2月 %3日の予定.dat").arg(y).arg(m).arg(d);
}

} // namespace

class TestMemoArchive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void daysInDateOrderWithinTheRange_data();
    void daysInDateOrderWithinTheRange();
    void memoComesBackWhole();
    void blankMemosAreLeftOut();
    void unreadableFilesAreNamedAndTheRestComesOut();
    void todoMemoOnlyWhenAsked();
    void readsTheFolderGivenNotTheWorkingDirectory();
    void fieldsAfterTheMemoAreNamed_data();
    void fieldsAfterTheMemoAreNamed();

private:
    // Held in an optional so that init can replace it with a new, empty folder before every test
    // function.
    std::optional<ScratchFolder> scratch;
};

void TestMemoArchive::init()
{
    // emplace destroys the previous test's folder before making the new one, so no test sees
    // another's files.
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoArchive::daysInDateOrderWithinTheRange_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QList<QDate>>("days");

    // The four days cross a year end and a month end, so a sort on anything but the full date
    // would misplace them.
    const QDate d1(2025, 12, 31), d2(2026, 1, 9), d3(2026, 1, 10), d4(2026, 2, 1);
    // clang-format off
    QTest::newRow("everything")      << QDate()          << QDate()          << QList<QDate>{d1, d2, d3, d4};
    QTest::newRow("from a day on")   << d2               << QDate()          << QList<QDate>{d2, d3, d4};
    QTest::newRow("up to a day")     << QDate()          << d3               << QList<QDate>{d1, d2, d3};
    // Both bounds are inclusive: a range from the second day to the third keeps exactly those two.
    QTest::newRow("both ends kept")  << d2               << d3               << QList<QDate>{d2, d3};
    // A range that matches no file yields an empty list, not an entry in unread.
    QTest::newRow("a day with none") << QDate(2026, 1, 11) << QDate(2026, 1, 31) << QList<QDate>{};
    // clang-format on
}

void TestMemoArchive::daysInDateOrderWithinTheRange()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<QDate>, days);
    // Written out of order: a listing of the folder gives no order.
    for (const QDate &d :
         {QDate(2026, 1, 10), QDate(2025, 12, 31), QDate(2026, 2, 1), QDate(2026, 1, 9)})
        MBP_REQUIRE(writeBytes(memoFileName(d.year(), d.month(), d.day()), storedMemo("x")));

    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->path()), from, to, false);
    QList<QDate> listed;
    for (const ArchivedMemo &memo : archive.days)
        listed.append(memo.day);
    QCOMPARE(listed, days);
    QVERIFY(archive.unread.isEmpty());
}

void TestMemoArchive::memoComesBackWhole()
{
    // 歯医者 in code page 932, then what the line format must carry through.
    MBP_REQUIRE(
        writeBytes(memoFileName(2026, 12, 24),
                   storedMemo("\x8E\x95\x88\xE3\x8E\xD2 10:00\r\n\r\n  a, b; c\\d \"\"q\"\"")));
    // Default-constructed dates put no bound on either end.
    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->path()), {}, {}, false);
    QCOMPARE(archive.days.size(), 1);
    // CR LF pairs become single line feeds, doubled quotes become one, and commas, semicolons,
    // backslashes and leading spaces pass through as text.
    QCOMPARE(archive.days[0].memo, "歯医者 10:00\n\n  a, b; c\\d \"q\"");
    // fileName is the bare file name, without the folder.
    QCOMPARE(archive.days[0].fileName, memoFileName(2026, 12, 24));
}

void TestMemoArchive::blankMemosAreLeftOut()
{
    MBP_REQUIRE(writeBytes(memoFileName(2026, 1, 1), storedMemo("")));
    // Spaces and a line break alone count as blank, just like the empty quoted text and the
    // zero-byte file below.
    MBP_REQUIRE(writeBytes(memoFileName(2026, 1, 2), storedMemo("  \r\n ")));
    MBP_REQUIRE(writeBytes(memoFileName(2026, 1, 3), QByteArray()));
    // One non-blank character is enough to keep a memo, even with a leading space.
    MBP_REQUIRE(writeBytes(memoFileName(2026, 1, 4), storedMemo(" a")));
    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->path()), {}, {}, false);
    QCOMPARE(archive.days.size(), 1);
    QCOMPARE(archive.days[0].day, QDate(2026, 1, 4));
    QVERIFY(archive.unread.isEmpty());
}

void TestMemoArchive::unreadableFilesAreNamedAndTheRestComesOut()
{
    MBP_REQUIRE(writeBytes(memoFileName(2026, 3, 1), storedMemo("first")));
    // A FIFO by a memo's name would block a plain read for ever.
    QCOMPARE(::mkfifo(QFile::encodeName(memoFileName(2026, 3, 2)).constData(), 0600), 0);
    // A directory carrying a memo's name must be reported rather than opened as a file.
    QVERIFY(QDir().mkdir(memoFileName(2026, 3, 3)));
    // This file lands in both lists: its text is shown with a replacement character, and it is
    // also named in unread.
    MBP_REQUIRE(writeBytes(memoFileName(2026, 3, 4), storedMemo("bad \x81\x20 byte")));
    MBP_REQUIRE(writeBytes(memoFileName(2026, 3, 5), storedMemo("last")));

    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->path()), {}, {}, false);
    QStringList memos;
    for (const ArchivedMemo &memo : archive.days)
        memos.append(memo.memo);
    // The undecodable lead byte becomes U+FFFD and the space after it is kept, which is why two
    // spaces follow it.
    QCOMPARE(memos, (QStringList{"first", "bad \uFFFD  byte", "last"}));
    QStringList unread;
    for (const UnreadMemo &file : archive.unread) {
        QVERIFY2(!file.reason.isEmpty(), qPrintable(file.fileName));
        unread.append(file.fileName);
    }
    // unread keeps date order too, across the FIFO, the directory and the bad-byte file.
    QCOMPARE(unread, (QStringList{memoFileName(2026, 3, 2), memoFileName(2026, 3, 3),
                                  memoFileName(2026, 3, 4)}));
}

void TestMemoArchive::todoMemoOnlyWhenAsked()
{
    // A to-do file holds a #-delimited date field, then the quoted memo.
    MBP_REQUIRE(writeBytes(QStringLiteral("todo.dat"), "#2026-12-13#,\"milk\r\nbread\"\r\n"));
    QVERIFY(!readMemoArchive(MemoFolder(scratch->path()), {}, {}, false).todo);
    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->path()), {}, {}, true);
    QVERIFY(archive.todo);
    QCOMPARE(archive.todo->memo, "milk\nbread");
    QCOMPARE(archive.todoLastClosed, QDate(2026, 12, 13));
    QVERIFY(archive.days.isEmpty());
}

void TestMemoArchive::readsTheFolderGivenNotTheWorkingDirectory()
{
    writeBytes(memoFileName(2026, 1, 1), storedMemo("here"));
    writeBytes(QStringLiteral("todo.dat"), "#2026-12-13#,\"here\"\r\n");
    QVERIFY(QDir().mkdir(QStringLiteral("calendar")));
    writeBytes(QStringLiteral("calendar/") + memoFileName(2026, 1, 2), storedMemo("there"));
    writeBytes(QStringLiteral("calendar/todo.dat"), "#2026-12-14#,\"there\"\r\n");

    // The files in the scratch folder itself are decoys; only the calendar subfolder may be read.
    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->filePath("calendar")), {}, {}, true);
    QCOMPARE(archive.days.size(), 1);
    QCOMPARE(archive.days[0].day, QDate(2026, 1, 2));
    QCOMPARE(archive.days[0].memo, "there");
    QCOMPARE(archive.days[0].fileName, memoFileName(2026, 1, 2));
    // Each listed day carries its file's modification time.
    QVERIFY(archive.days[0].modified.isValid());
    QVERIFY(archive.todo);
    QCOMPARE(archive.todo->memo, "there");
    QCOMPARE(archive.todoLastClosed, QDate(2026, 12, 14));
}

void TestMemoArchive::fieldsAfterTheMemoAreNamed_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    // When true, the file must be named in partlyShown; when false, partlyShown must be empty.
    QTest::addColumn<bool>("named");

    const QString day = memoFileName(2026, 5, 5);
    // clang-format off
    QTest::newRow("the calendar's own")     << day << QByteArray("\"x\"\r\n")            << false;
    QTest::newRow("no line end")            << day << QByteArray("\"x\"")                << false;
    // A line holding only blanks after the memo is not counted as a further field.
    QTest::newRow("blank line after")       << day << QByteArray("\"x\"\r\n \r\n")        << false;
    QTest::newRow("a second text")          << day << QByteArray("\"x\",\"extra field\"\r\n") << true;
    QTest::newRow("a number after")         << day << QByteArray("\"x\",1\r\n")          << true;
    // A quoted field on a second line counts like a field after a comma.
    QTest::newRow("a second line's field")  << day << QByteArray("\"x\"\r\n\"y\"\r\n")     << true;
    QTest::newRow("to-do's own")            << "todo.dat" << QByteArray("#2026-12-13#,\"x\"\r\n")       << false;
    // For the to-do file the date and the memo are its own two fields, so only a third field is
    // counted.
    QTest::newRow("to-do with a third")     << "todo.dat" << QByteArray("#2026-12-13#,\"x\",\"y\"\r\n")  << true;
    // clang-format on
}

void TestMemoArchive::fieldsAfterTheMemoAreNamed()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, named);
    writeBytes(fileName, bytes);
    const MemoArchive archive = readMemoArchive(MemoFolder(scratch->path()), {}, {}, true);
    // The memo itself is still listed.
    QCOMPARE(archive.days.size() + (archive.todo ? 1 : 0), 1);
    // Further fields make a file partly shown, never unread.
    QVERIFY(archive.unread.isEmpty());
    QStringList partly;
    for (const UnreadMemo &file : archive.partlyShown)
        partly.append(file.fileName);
    QCOMPARE(partly, named ? QStringList{fileName} : QStringList{});
}

QTEST_GUILESS_MAIN(TestMemoArchive)
#include "tst_memo_archive.moc"
