#include "memo_import.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QTest>

#include <optional>

#include <sys/stat.h>

using namespace mbp;

namespace {

const QString Day = QStringLiteral(" 2026年 12月 24日の予定.dat");
const QString Version = QStringLiteral(" 2026年 12月 24日の予定.conflict.dat");

QStringList names()
{
    // The working directory is listed, so the test relies on it being the scratch folder. System
    // is included so that a FIFO shows up, and the list is sorted so it can be compared with the
    // sorted expected names.
    QStringList listed = QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    listed.sort();
    return listed;
}

} // namespace

class TestMemoImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void dayMemo_data();
    void dayMemo();
    void todoMemoKeepsItsDay();
    void somethingElseByTheNameIsLeftAlone();

private:
    std::optional<ScratchFolder> scratch;
};

void TestMemoImport::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoImport::dayMemo_data()
{
    QTest::addColumn<QByteArray>("stored");  // the day's file before; empty: none
    QTest::addColumn<QByteArray>("version"); // its conflict copy before; empty: none
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("after");

    // 歯医者 / 眼科 in code page 932.
    const QByteArray dentist = "\"\x8E\x95\x88\xE3\x8E\xD2\r\n10:00\"\r\n";
    const QByteArray eyes = "\"\x8A\xE1\x89\xC8\"\r\n";
    using O = ImportedMemo::Outcome;
    // clang-format off
    QTest::newRow("nothing there")          << QByteArray() << QByteArray() << int(O::Written)       << QStringList{Day};
    // The day's file already holds the same bytes the import would write, so the outcome is
    // AlreadyThere and no copy is made.
    QTest::newRow("the same memo there")    << dentist      << QByteArray() << int(O::AlreadyThere)  << QStringList{Day};
    QTest::newRow("another memo there")     << eyes         << QByteArray() << int(O::KeptAsVersion) << QStringList{Day, Version};
    // The conflict copy already holds the imported memo, so nothing new is written even though the
    // day's file differs.
    QTest::newRow("imported before")        << eyes         << dentist      << int(O::AlreadyThere)  << QStringList{Day, Version};
    // The plain conflict name is taken by a different memo, so the import picks the numbered name
    // ending in -2.dat. After sorting, that name comes before the plain one because '-' sorts
    // before '.'.
    QTest::newRow("another version there")  << eyes         << eyes         << int(O::KeptAsVersion)
                                            << QStringList{Day, " 2026年 12月 24日の予定.conflict-2.dat", Version};
    // clang-format on
}

void TestMemoImport::dayMemo()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, version);
    QFETCH(int, outcome);
    QFETCH(QStringList, after);
    // An empty column means no file exists beforehand. The write's result is not checked here.
    if (!stored.isEmpty())
        writeBytes(Day, stored);
    if (!version.isEmpty())
        writeBytes(Version, version);

    // The text is passed with a bare LF. The expected file below has it quoted and ends each line
    // with CRLF, which is how the calendar stores a memo.
    const ImportedMemo imported =
        importDayMemo(MemoFolder(scratch->path()), QDate(2026, 12, 24), "歯医者\n10:00");
    QCOMPARE(int(imported.outcome), outcome);
    after.sort();
    QCOMPARE(names(), after);
    // What was there is never changed.
    if (!stored.isEmpty())
        QCOMPARE(fileBytes(Day), stored);
    if (!version.isEmpty())
        QCOMPARE(fileBytes(Version), version);
    // The memo stands, as the calendar would store it, in the file the outcome names.
    QCOMPARE(fileBytes(imported.fileName), QByteArray("\"\x8E\x95\x88\xE3\x8E\xD2\r\n10:00\"\r\n"));
}

void TestMemoImport::todoMemoKeepsItsDay()
{
    const ImportedMemo imported =
        importTodoMemo(MemoFolder(scratch->path()), QDate(2026, 12, 13), "milk\nbread");
    QCOMPARE(int(imported.outcome), int(ImportedMemo::Outcome::Written));
    // The date is written between '#' signs, then a comma, then the quoted text with CRLF line
    // ends.
    QCOMPARE(fileBytes("todo.dat"), QByteArray("#2026-12-13#,\"milk\r\nbread\"\r\n"));
}

void TestMemoImport::somethingElseByTheNameIsLeftAlone()
{
    // A FIFO would block a reader; a directory is nobody's memo.
    QCOMPARE(::mkfifo(QFile::encodeName(Day).constData(), 0600), 0);
    // The FIFO takes the day's name, so the memo can neither go there nor be compared with it.
    const ImportedMemo imported = importDayMemo(MemoFolder(scratch->path()), QDate(2026, 12, 24), "x");
    QCOMPARE(int(imported.outcome), int(ImportedMemo::Outcome::Failed));
    QVERIFY(!imported.error.isEmpty());
    // Only the FIFO remains: no conflict copy was written beside it.
    QCOMPARE(names(), QStringList{Day});
}

QTEST_GUILESS_MAIN(TestMemoImport)
#include "tst_memo_import.moc"
