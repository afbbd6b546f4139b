#include "memo_folder_here.h"
#include "memo_overview.h"

#include "day_memo_reading.h"
#include "file_bytes.h"
#include "require.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

class TestMemoFirstLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstLine_data();
    void firstLine();
    void onlyTheMonthsMemoFiles();
    void nothingButRegularFilesIsOpened();
    void bigMemoIsReadOnlyAtItsHead();
    void sameDayInOtherYears();

private:
    std::optional<ScratchFolder> scratch;
};

// The memo files live in the working directory, as in the program.
void TestMemoFirstLines::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoFirstLines::cleanup()
{
    scratch.reset();
}

void TestMemoFirstLines::firstLine_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("line"); // empty: the day is left out

    // 150 times 日 (93 FA) after the opening quote: the 256th byte is the first half of the
    // 128th character.
    const QByteArray longLine = '"' + QByteArray("\x93\xfa").repeated(150) + "\"\r\n";

    // clang-format off
    QTest::newRow("one line")              << QByteArray("\"buy milk\"\r\n")             << u"buy milk"_s;
    QTest::newRow("first of two lines")    << QByteArray("\"buy milk\r\ncall\"\r\n")     << u"buy milk"_s;
    QTest::newRow("lone LF ends a line")   << QByteArray("\"buy\ncall\"\r\n")            << u"buy"_s;
    QTest::newRow("blank lines skipped")   << QByteArray("\"\r\n  \r\ncall\"\r\n")       << u"call"_s;
    QTest::newRow("blanks trimmed")        << QByteArray("\"  buy milk \"\r\n")          << u"buy milk"_s;
    QTest::newRow("ideographic blank")     << QByteArray("\"\x81\x40\x89\xef\x8b\x63\"\r\n") << u"会議"_s;
    QTest::newRow("Shift_JIS")             << QByteArray("\"\x94\x83\x82\xa2\x95\xa8\"\r\n") << u"買い物"_s;
    QTest::newRow("doubled quote")         << QByteArray("\"say \"\"hi\"\"\"\r\n")      << u"say \"hi\""_s;
    QTest::newRow("unquoted field")        << QByteArray("4710\r\n")                    << u"4710"_s;
    QTest::newRow("unreadable byte")       << QByteArray("\"\xa0x\"\r\n")                << u"\uFFFDx"_s;
    QTest::newRow("empty memo")            << QByteArray("\"\"\r\n")                     << QString();
    QTest::newRow("only blanks")           << QByteArray("\"  \r\n \"\r\n")              << QString();
    QTest::newRow("empty file")            << QByteArray()                               << QString();
    QTest::newRow("cut in a character")    << longLine << QString(127, u'日');
    // clang-format on
}

void TestMemoFirstLines::firstLine()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, line);

    MBP_REQUIRE(writeBytes(memoOf(2026, 12, 13), stored));
    const QMap<int, QString> lines = memoFirstLines(2026, 12, hereFolder());
    if (line.isEmpty())
        QCOMPARE(lines, (QMap<int, QString>{}));
    else
        QCOMPARE(lines, (QMap<int, QString>{{13, line}}));
}

void TestMemoFirstLines::onlyTheMonthsMemoFiles()
{
    const QByteArray memo = "\"x\"\r\n";
    MBP_REQUIRE(writeBytes(memoOf(2026, 2, 1), memo));
    MBP_REQUIRE(writeBytes(memoOf(2026, 2, 28), "\"last\"\r\n"));
    // Neighbours by year and month, a name with more around it, a day February lacks.
    MBP_REQUIRE(writeBytes(memoOf(2025, 2, 3), memo));
    MBP_REQUIRE(writeBytes(memoOf(2026, 1, 3), memo));
    MBP_REQUIRE(writeBytes(memoOf(2026, 12, 3), memo));
    MBP_REQUIRE(writeBytes(u"x"_s + memoOf(2026, 2, 3), memo));
    MBP_REQUIRE(writeBytes(memoOf(2026, 2, 3) + u".bak"_s, memo));
    MBP_REQUIRE(writeBytes(memoOf(2026, 2, 30), memo));
    MBP_REQUIRE(writeBytes(u" 2026年 2月 03日の予定.dat"_s, memo));

    QCOMPARE(memoFirstLines(2026, 2, hereFolder()), (QMap<int, QString>{{1, u"x"_s}, {28, u"last"_s}}));
    QCOMPARE(memoFirstLines(2026, 3, hereFolder()), (QMap<int, QString>{}));
}

// Opening a FIFO for reading waits for a writer. Should the overview ever open one, a watchdog
// plays the writer after a while, so the test fails instead of hanging.
void TestMemoFirstLines::nothingButRegularFilesIsOpened()
{
    QVERIFY(QDir().mkdir(memoOf(2026, 12, 5)));
    const QByteArray fifo = QFile::encodeName(memoOf(2026, 12, 6));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    MBP_REQUIRE(writeBytes(memoOf(2026, 12, 7), "\"seven\"\r\n"));

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool hadToWrite = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::seconds(5), [&] { return done; }))
            return;
        hadToWrite = true;
        const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            const char memo[] = "\"from the FIFO\"\r\n";
            [[maybe_unused]] const auto written = ::write(fd, memo, sizeof memo - 1);
            ::close(fd);
        }
    });
    const QMap<int, QString> lines = memoFirstLines(2026, 12, hereFolder());
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    QVERIFY2(!hadToWrite, "the FIFO was opened");
    QCOMPARE(lines, (QMap<int, QString>{{7, u"seven"_s}}));
}

void TestMemoFirstLines::bigMemoIsReadOnlyAtItsHead()
{
    QByteArray memo = "\"first\r\n";
    memo += QByteArray(4 << 20, 'x');
    memo += "\"\r\n";
    MBP_REQUIRE(writeBytes(memoOf(2026, 12, 13), memo));

    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    const QMap<int, QString> lines = memoFirstLines(2026, 12, hereFolder());
    const qint64 read = bytesReadSoFar() - before;
    QCOMPARE(lines, (QMap<int, QString>{{13, u"first"_s}}));
    // The listing and /proc itself read a little; the memo would be 4 MiB.
    QVERIFY2(read < 64 * 1024, qPrintable(u"%1 bytes read"_s.arg(read)));
}

// This day in other years: the memos of the same month and day, newest year first, each by its
// first line, read from the file's head only; the year shown and what is not that day's memo
// are left out.
void TestMemoFirstLines::sameDayInOtherYears()
{
    MBP_REQUIRE(writeBytes(memoOf(2026, 12, 13), "\"this year\"\r\n"));
    MBP_REQUIRE(writeBytes(memoOf(2019, 12, 13), "\"\r\n  \r\nsecond line first\"\r\n"));
    MBP_REQUIRE(writeBytes(memoOf(2025, 12, 13), "\"last year\"\r\n"));
    MBP_REQUIRE(writeBytes(memoOf(812, 12, 13), "\"long ago\"\r\n"));
    QByteArray big = "\"big\r\n";
    big += QByteArray(4 << 20, 'x');
    big += "\"\r\n";
    MBP_REQUIRE(writeBytes(memoOf(2030, 12, 13), big));
    // Not that day's memo, or one without text, or no file.
    MBP_REQUIRE(writeBytes(memoOf(2024, 12, 14), "\"the 14th\"\r\n"));
    MBP_REQUIRE(writeBytes(memoOf(2024, 11, 13), "\"November\"\r\n"));
    MBP_REQUIRE(writeBytes(memoOf(2023, 12, 13), "\"\"\r\n"));
    MBP_REQUIRE(writeBytes(memoOf(2022, 12, 13) + u".conflict.dat"_s, "\"a copy\"\r\n"));
    MBP_REQUIRE(writeBytes(u" 02021年 12月 13日の予定.dat"_s, "\"zero-led\"\r\n"));
    QVERIFY(QDir().mkdir(memoOf(2020, 12, 13)));

    const qint64 before = bytesReadSoFar();
    const QList<OtherYearMemo> found = mbp::sameDayInOtherYears(2026, 12, 13, hereFolder());
    const qint64 read = bytesReadSoFar() - before;
    const QList<OtherYearMemo> expected{{2030, u"big"_s},
                                        {2025, u"last year"_s},
                                        {2019, u"second line first"_s},
                                        {812, u"long ago"_s}};
    QCOMPARE(found, expected);
    QVERIFY2(read < 64 * 1024, qPrintable(u"%1 bytes read"_s.arg(read)));
    // 29 February is found in the leap years only, which is where its memos can be.
    MBP_REQUIRE(writeBytes(memoOf(2024, 2, 29), "\"leap\"\r\n"));
    QCOMPARE(mbp::sameDayInOtherYears(2028, 2, 29, hereFolder()), (QList<OtherYearMemo>{{2024, u"leap"_s}}));
}

QTEST_GUILESS_MAIN(TestMemoFirstLines)
#include "tst_memo_first_lines.moc"
