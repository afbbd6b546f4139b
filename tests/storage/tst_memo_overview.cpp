#include "daily_memo_file.h"
#include "memo_overview.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

namespace {

QString memoOf(int y, int m, int d)
{
    return DailyMemoFile::fileNameFor(y, m, d);
}

// Bytes this process has read through read() and its kind so far.
qint64 bytesReadSoFar()
{
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

class TestMemoOverview : public QObject {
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
    void overviewSeesEveryChange_data();
    void overviewSeesEveryChange();
    void unchangedDirectoryIsNotReadAgain();
    void folderMadeAgainIsUsedAgain();

private:
    std::optional<ScratchFolder> scratch;
};

// The memo files live in the working directory, as in the program.
void TestMemoOverview::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoOverview::cleanup()
{
    scratch.reset();
}

void TestMemoOverview::firstLine_data()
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

void TestMemoOverview::firstLine()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, line);

    writeBytes(memoOf(2026, 12, 13), stored);
    const QMap<int, QString> lines = memoFirstLines(2026, 12);
    if (line.isEmpty())
        QCOMPARE(lines, (QMap<int, QString>{}));
    else
        QCOMPARE(lines, (QMap<int, QString>{{13, line}}));
}

void TestMemoOverview::onlyTheMonthsMemoFiles()
{
    const QByteArray memo = "\"x\"\r\n";
    writeBytes(memoOf(2026, 2, 1), memo);
    writeBytes(memoOf(2026, 2, 28), "\"last\"\r\n");
    // Neighbours by year and month, a name with more around it, a day February lacks.
    writeBytes(memoOf(2025, 2, 3), memo);
    writeBytes(memoOf(2026, 1, 3), memo);
    writeBytes(memoOf(2026, 12, 3), memo);
    writeBytes(u"x"_s + memoOf(2026, 2, 3), memo);
    writeBytes(memoOf(2026, 2, 3) + u".bak"_s, memo);
    writeBytes(memoOf(2026, 2, 30), memo);
    writeBytes(u" 2026年 2月 03日の予定.dat"_s, memo);

    QCOMPARE(memoFirstLines(2026, 2), (QMap<int, QString>{{1, u"x"_s}, {28, u"last"_s}}));
    QCOMPARE(memoFirstLines(2026, 3), (QMap<int, QString>{}));
}

// Opening a FIFO for reading waits for a writer. Should the overview ever open one, a watchdog
// plays the writer after a while, so the test fails instead of hanging.
void TestMemoOverview::nothingButRegularFilesIsOpened()
{
    QVERIFY(QDir().mkdir(memoOf(2026, 12, 5)));
    const QByteArray fifo = QFile::encodeName(memoOf(2026, 12, 6));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    writeBytes(memoOf(2026, 12, 7), "\"seven\"\r\n");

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
    const QMap<int, QString> lines = memoFirstLines(2026, 12);
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    QVERIFY2(!hadToWrite, "the FIFO was opened");
    QCOMPARE(lines, (QMap<int, QString>{{7, u"seven"_s}}));
}

void TestMemoOverview::bigMemoIsReadOnlyAtItsHead()
{
    QByteArray memo = "\"first\r\n";
    memo += QByteArray(4 << 20, 'x');
    memo += "\"\r\n";
    writeBytes(memoOf(2026, 12, 13), memo);

    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    const QMap<int, QString> lines = memoFirstLines(2026, 12);
    const qint64 read = bytesReadSoFar() - before;
    QCOMPARE(lines, (QMap<int, QString>{{13, u"first"_s}}));
    // The listing and /proc itself read a little; the memo would be 4 MiB.
    QVERIFY2(read < 64 * 1024, qPrintable(u"%1 bytes read"_s.arg(read)));
}

// This day in other years: the memos of the same month and day, newest year first, each by its
// first line, read from the file's head only; the year shown and what is not that day's memo
// are left out.
void TestMemoOverview::sameDayInOtherYears()
{
    writeBytes(memoOf(2026, 12, 13), "\"this year\"\r\n");
    writeBytes(memoOf(2019, 12, 13), "\"\r\n  \r\nsecond line first\"\r\n");
    writeBytes(memoOf(2025, 12, 13), "\"last year\"\r\n");
    writeBytes(memoOf(812, 12, 13), "\"long ago\"\r\n");
    QByteArray big = "\"big\r\n";
    big += QByteArray(4 << 20, 'x');
    big += "\"\r\n";
    writeBytes(memoOf(2030, 12, 13), big);
    // Not that day's memo, or one without text, or no file.
    writeBytes(memoOf(2024, 12, 14), "\"the 14th\"\r\n");
    writeBytes(memoOf(2024, 11, 13), "\"November\"\r\n");
    writeBytes(memoOf(2023, 12, 13), "\"\"\r\n");
    writeBytes(memoOf(2022, 12, 13) + u".conflict.dat"_s, "\"a copy\"\r\n");
    writeBytes(u" 02021年 12月 13日の予定.dat"_s, "\"zero-led\"\r\n");
    QVERIFY(QDir().mkdir(memoOf(2020, 12, 13)));

    const qint64 before = bytesReadSoFar();
    const QList<OtherYearMemo> found = mbp::sameDayInOtherYears(2026, 12, 13);
    const qint64 read = bytesReadSoFar() - before;
    const QList<OtherYearMemo> expected{{2030, u"big"_s},
                                        {2025, u"last year"_s},
                                        {2019, u"second line first"_s},
                                        {812, u"long ago"_s}};
    QCOMPARE(found, expected);
    QVERIFY2(read < 64 * 1024, qPrintable(u"%1 bytes read"_s.arg(read)));
    // 29 February is found in the leap years only, which is where its memos can be.
    writeBytes(memoOf(2024, 2, 29), "\"leap\"\r\n");
    QCOMPARE(mbp::sameDayInOtherYears(2028, 2, 29), (QList<OtherYearMemo>{{2024, u"leap"_s}}));
}

void TestMemoOverview::overviewSeesEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("day13"); // first line of the 13th afterwards; empty: none
    QTest::addColumn<QString>("day14");

    // clang-format off
    QTest::newRow("nothing")                << "nothing"         << "aaaa" << "";
    QTest::newRow("rewritten in place")     << "rewrite"         << "bbbb" << "";
    QTest::newRow("emptied in place")       << "truncate"        << ""     << "";
    QTest::newRow("another day created")    << "create"          << "aaaa" << "new";
    QTest::newRow("removed")                << "remove"          << ""     << "";
    QTest::newRow("renamed away")           << "rename away"     << ""     << "";
    QTest::newRow("renamed into place")     << "rename in"       << "aaaa" << "moved";
    QTest::newRow("moved in from elsewhere") << "move in"        << "aaaa" << "moved";
    QTest::newRow("replaced by a FIFO")     << "fifo"            << ""     << "";
    QTest::newRow("saved by the program")   << "save"            << "saved" << "";
    QTest::newRow("other working directory") << "chdir"          << "elsewhere" << "";
    // clang-format on
}

// What the overview keeps must never hide a change, however soon after the last look it comes.
void TestMemoOverview::overviewSeesEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, day13);
    QFETCH(QString, day14);

    const QString file13 = memoOf(2026, 12, 13);
    writeBytes(file13, "\"aaaa\"\r\n");
    MemoOverview overview;
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{13, u"aaaa"_s}}));

    QTemporaryDir other;
    if (change == u"rewrite"_s || change == u"truncate"_s) {
        QFile file(file13); // the same file, so the directory itself does not change
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (change == u"truncate"_s)
            QVERIFY(file.resize(0));
        else
            QCOMPARE(file.write("\"bbbb\""), 6);
    } else if (change == u"create"_s) {
        writeBytes(memoOf(2026, 12, 14), "\"new\"\r\n");
    } else if (change == u"remove"_s) {
        QVERIFY(QFile::remove(file13));
    } else if (change == u"rename away"_s) {
        QVERIFY(QFile::rename(file13, file13 + u".old"_s));
    } else if (change == u"rename in"_s) {
        writeBytes(u"incoming"_s, "\"moved\"\r\n");
        QVERIFY(QFile::rename(u"incoming"_s, memoOf(2026, 12, 14)));
    } else if (change == u"move in"_s) {
        // Made in another folder, so this one sees nothing but the move's arrival.
        writeBytes(other.filePath(u"incoming"_s), "\"moved\"\r\n");
        QCOMPARE(::rename(QFile::encodeName(other.filePath(u"incoming"_s)).constData(),
                          QFile::encodeName(memoOf(2026, 12, 14)).constData()),
                 0);
    } else if (change == u"fifo"_s) {
        QVERIFY(QFile::remove(file13));
        QCOMPARE(::mkfifo(QFile::encodeName(file13).constData(), 0600), 0);
    } else if (change == u"save"_s) {
        DailyMemoFile memo(2026, 12, 13);
        memo.load();
        QVERIFY(!memo.save(u"saved"_s));
    } else if (change == u"chdir"_s) {
        QVERIFY(QDir::setCurrent(other.path()));
        writeBytes(file13, "\"elsewhere\"\r\n");
    }

    QMap<int, QString> expected;
    if (!day13.isEmpty())
        expected.insert(13, day13);
    if (!day14.isEmpty())
        expected.insert(14, day14);
    QCOMPARE(overview.firstLines(2026, 12), expected);
}

// The point of keeping: a month drawn again while nothing changed reads no memo at all.
void TestMemoOverview::unchangedDirectoryIsNotReadAgain()
{
    const QByteArray memo = "\"memo\r\n" + QByteArray(200, 'x') + "\"\r\n";
    for (int d = 1; d <= 31; ++d)
        writeBytes(memoOf(2026, 12, d), memo);
    MemoOverview overview;
    QCOMPARE(overview.firstLines(2026, 12).size(), 31);
    QCOMPARE(overview.firstLines(2026, 11).size(), 0);

    const qint64 before = bytesReadSoFar();
    QCOMPARE(overview.firstLines(2026, 12).size(), 31);
    const qint64 after = bytesReadSoFar();
    // Only /proc/self/io's own few lines, far less than one memo's head.
    QVERIFY2(after - before < 200, qPrintable(u"%1 bytes read"_s.arg(after - before)));
}

// The working directory keeps pointing at a removed folder; the memos are in the one made
// again at the same path.
void TestMemoOverview::folderMadeAgainIsUsedAgain()
{
    const QString folder = QDir::current().filePath(u"calendar"_s);
    QVERIFY(QDir().mkdir(folder));
    writeBytes(folder + u'/' + memoOf(2026, 12, 13), "\"aaaa\"\r\n");
    QVERIFY(QDir::setCurrent(folder));
    MemoOverview overview;
    overview.setFolder(folder);
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{13, u"aaaa"_s}}));

    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkdir(folder));
    writeBytes(folder + u'/' + memoOf(2026, 12, 14), "\"again\"\r\n");
    QCOMPARE(overview.firstLines(2026, 12), (QMap<int, QString>{{14, u"again"_s}}));
    QCOMPARE(memoFirstLines(2026, 12, folder), (QMap<int, QString>{{14, u"again"_s}}));
    // And the new folder is the one watched.
    writeBytes(folder + u'/' + memoOf(2026, 12, 15), "\"later\"\r\n");
    QCOMPARE(overview.firstLines(2026, 12),
             (QMap<int, QString>{{14, u"again"_s}, {15, u"later"_s}}));
}

QTEST_GUILESS_MAIN(TestMemoOverview)
#include "tst_memo_overview.moc"
