/*
 * Tests RecordFile's writing and reading of one comma-separated record per file, and how refused
 * writes behave. writeFixtures checks the exact bytes written for a list of items, then reads them
 * back into any-kind targets and compares them through describe and readBackAs. readCases feeds
 * hand-made bytes into a mix of any-kind and text targets and checks which targets were filled and
 * whether the read counts as complete. The remaining tests make writes fail and check that the
 * earlier file keeps its bytes and that nothing new appears beside it.
 */
#include "record_file.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// Turns a value into a tagged string, so a text "4710" and the number 4710 compare unequal and a
// mismatch prints readably; for example -0.5 gives "number:-0.5" and -0.0 gives "number:-0".
// Anything that is not text, number or date falls through to "empty".
QString describe(const RecordValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return u"text:"_s + *text;
    if (const auto *number = std::get_if<double>(&value))
        // The sign written out: QString::number drops it from minus zero.
        return u"number:"_s + (std::signbit(*number) ? u"-"_s : QString()) +
               QString::number(std::abs(*number));
    if (const auto *date = std::get_if<QDate>(&value))
        return u"date:"_s + date->toString(Qt::ISODate);
    return u"empty"_s;
}

// Maps an item as written to the value a read should give back: floats and 16-bit integers both
// come back as doubles, and texts and dates come back unchanged.
RecordValue readBackAs(const RecordItem &item)
{
    if (const auto *text = std::get_if<QString>(&item))
        return *text;
    if (const auto *number = std::get_if<float>(&item))
        return double(*number) + 0.0; // minus zero is written as a plain zero
    if (const auto *integer = std::get_if<std::int16_t>(&item))
        return double(*integer);
    // std::get throws if the item holds none of the alternatives checked above, so the fixtures
    // use only these four.
    return std::get<QDate>(item);
}

// Put into every target before a read, so a target the reader never assigned shows as
// "text:untouched".
const QString Untouched = u"untouched"_s;

} // namespace

class TestRecordFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void writeFixtures_data();
    void writeFixtures();
    void readCases_data();
    void readCases();
    void invalidBytesAreReportedNotFatal();

    void unencodableRefusedThenReplaced();
    void itemsWithoutWrittenForm_data();
    void itemsWithoutWrittenForm();
    void directoryInTheWay();
    void fileSizeLimitKeepsEarlierFile_data();
    void fileSizeLimitKeepsEarlierFile();

private:
    // Optional so that init can build a new folder and cleanup can destroy it around each test.
    std::optional<ScratchFolder> scratch;
};

void TestRecordFile::initTestCase()
{
    // A locale with a decimal comma and day-first dates: the files must not follow it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

// Stored files are relative names in the working directory, as in the program.
void TestRecordFile::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestRecordFile::cleanup()
{
    // Destroying the folder here means the next init starts from an empty one.
    scratch.reset();
}

void TestRecordFile::writeFixtures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QList<RecordItem>>("items");
    QTest::addColumn<QByteArray>("bytes");

    const QString ini = u"mossbirchpad.ini"_s;
    const QString todo = u"todo.dat"_s;
    // The daily file name begins with a blank and holds non-ASCII characters, so the name itself
    // must pass through unchanged.
    const QString daily = u" 2005年 7月 12日の予定.dat"_s;
    using I = std::int16_t;

    // clang-format off
    QTest::newRow("window position")
        << ini << QList<RecordItem>{4710.0f, I(3360)} << QByteArray("4710,3360\r\n");
    QTest::newRow("window position, negative")
        << ini << QList<RecordItem>{-1200.0f, I(-15)} << QByteArray("-1200,-15\r\n");
    // The float minus zero is written as a plain 0, and -32768, the lowest 16-bit value, is
    // written in full.
    QTest::newRow("minus zero and the lowest 16-bit integer")
        << ini << QList<RecordItem>{-0.0f, I(-32768)} << QByteArray("0,-32768\r\n");
    // 1e10f is exactly 10000000000 as a float and is written without an exponent; 0.1f comes out
    // as 0.1 and not as the float's longer exact expansion.
    QTest::newRow("point and no exponent whatever the locale")
        << ini << QList<RecordItem>{1234.5f, 0.1f, 1e10f} << QByteArray("1234.5,0.1,10000000000\r\n");
    // Text is always quoted, so the commas and CR LF pairs inside stay in the field, and the
    // record still ends with its own CR LF.
    QTest::newRow("daily memo of several lines with commas")
        << daily << QList<RecordItem>{u"milk, eggs\r\ndentist at 3, bring card\r\n"_s}
        << QByteArray("\"milk, eggs\r\ndentist at 3, bring card\r\n\"\r\n");
    // The byte 5C inside a character must be copied as it is, with no escaping added.
    QTest::newRow("daily memo in Japanese, 5C as a second byte")
        << daily << QList<RecordItem>{u"日の予定"_s}
        << QByteArray::fromHex("22 93FA 82CC 975C 92E8 22 0D0A");
    QTest::newRow("to-do with a date and a memo")
        << todo << QList<RecordItem>{QDate(2005, 7, 12), u"call Aoki, 10:00"_s}
        << QByteArray("#2005-07-12#,\"call Aoki, 10:00\"\r\n");
    // Month and day are padded to two digits, and an empty text is still written as a pair of
    // quotes.
    QTest::newRow("date before the 10th, empty text")
        << todo << QList<RecordItem>{QDate(2005, 7, 2), QString()} << QByteArray("#2005-07-02#,\"\"\r\n");
    // Year 100 is padded to four digits as 0100.
    QTest::newRow("year below 1000 in four digits")
        << todo << QList<RecordItem>{QDate(100, 1, 1)} << QByteArray("#0100-01-01#\r\n");
    // Each quote inside a text is doubled, so a text of one quote becomes four quote bytes between
    // the outer quotes.
    QTest::newRow("double quotes inside a text doubled")
        << daily << QList<RecordItem>{u"say \"hi\""_s, u"\""_s}
        << QByteArray("\"say \"\"hi\"\"\",\"\"\"\"\r\n");
    // clang-format on
}

// Each write goes over a longer earlier file, which must leave nothing behind.
void TestRecordFile::writeFixtures()
{
    QFETCH(QString, fileName);
    QFETCH(QList<RecordItem>, items);
    QFETCH(QByteArray, bytes);

    MBP_REQUIRE(writeBytes(fileName, QByteArray(300, 'x')));
    const WriteResult written = RecordFile::writeRecord(fileName, items);
    QVERIFY2(written.ok(), qPrintable(written.error));
    QCOMPARE(fileBytes(fileName), bytes);
    // Hidden entries are listed too, so a leftover temporary or backup beside the file would fail
    // this check.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{fileName});

    // Each target starts as the sentinel, so a field the reader skipped shows up in the comparison
    // below.
    QList<RecordValue> values(items.size(), RecordValue(Untouched));
    QList<RecordTarget> targets;
    for (RecordValue &value : values)
        targets.append(&value);
    // The targets point into values, so the reader writes straight into that list; values must not
    // be resized while targets exist.
    const ReadResult read = RecordFile::readRecord(fileName, targets);
    QVERIFY(read.ok());
    // Bytes the writer produced must always decode without replacement characters.
    QVERIFY(read.decodedCleanly);
    for (qsizetype i = 0; i < items.size(); ++i)
        QCOMPARE(describe(values[i]), describe(readBackAs(items[i])));
}

void TestRecordFile::readCases_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kinds"); // one letter per target: A any kind, T text
    // Whether read.ok() should be true: it is false when the file ends before every target got a
    // field, even though earlier targets were already filled.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("expected");

    const QString untouched = u"text:"_s + Untouched;

    // clang-format off
    QTest::newRow("missing file, nothing created") << false << QByteArray()    << u"AT"_s << false << QStringList{untouched, untouched};
    QTest::newRow("empty file")                    << true << QByteArray()     << u"AT"_s << false << QStringList{untouched, untouched};
    // One field for two targets: the first is filled, the text target keeps the sentinel, and the
    // read is not ok.
    QTest::newRow("only a number, text target untouched")
                                                   << true << QByteArray("4710\r\n") << u"AT"_s << false << QStringList{u"number:4710"_s, untouched};
    // A text target takes "3360" as its text, not as a number.
    QTest::newRow("window position")               << true << QByteArray("4710,3360\r\n") << u"AT"_s << true << QStringList{u"number:4710"_s, u"text:3360"_s};
    QTest::newRow("window position, negative")     << true << QByteArray("-1200,-15\r\n") << u"AT"_s << true << QStringList{u"number:-1200"_s, u"text:-15"_s};
    QTest::newRow("to-do date and memo with comma and line break")
                                                   << true << QByteArray("#2005-07-12#,\"a, b\r\nc\"\r\n") << u"AT"_s << true << QStringList{u"date:2005-07-12"_s, u"text:a, b\r\nc"_s};
    // A lone CR and a lone LF each end a field just as CR LF does.
    QTest::newRow("lone CR line ends")             << true << QByteArray("4710\r3360\r") << u"AT"_s << true << QStringList{u"number:4710"_s, u"text:3360"_s};
    QTest::newRow("lone LF line ends")             << true << QByteArray("4710\n3360\n") << u"AT"_s << true << QStringList{u"number:4710"_s, u"text:3360"_s};
    QTest::newRow("blanks before fields")          << true << QByteArray("  4710,  \"memo\"\r\n") << u"AT"_s << true << QStringList{u"number:4710"_s, u"text:memo"_s};
    // With one target the read stops after the first field, so the unbalanced quote and the extra
    // line are never parsed.
    QTest::newRow("fields beyond the last target ignored")
                                                   << true << QByteArray("\"a\",\"b\",junk\"\r\nmore") << u"T"_s << true << QStringList{u"text:a"_s};
    QTest::newRow("no line end at the end of the file")
                                                   << true << QByteArray("\"memo\"") << u"T"_s << true << QStringList{u"text:memo"_s};
    // An unclosed quote takes everything up to the end of the file, including the CR LF, and the
    // read still succeeds.
    QTest::newRow("open quote runs to the end of the file")
                                                   << true << QByteArray("\"memo, more\r\n") << u"T"_s << true << QStringList{u"text:memo, more\r\n"_s};
    QTest::newRow("doubled quote is one quote")    << true << QByteArray("\"say \"\"hi\"\"\"\r\n") << u"T"_s << true << QStringList{u"text:say \"hi\""_s};
    // A quoted empty field gives an empty text, while an unquoted empty field gives the empty
    // value, as the next row shows.
    QTest::newRow("empty quoted text into any kind is a text")
                                                   << true << QByteArray("\"\"\r\n") << u"A"_s << true << QStringList{u"text:"_s};
    QTest::newRow("empty field")                   << true << QByteArray(",x\r\n") << u"AT"_s << true << QStringList{u"empty"_s, u"text:x"_s};
    QTest::newRow("empty field into a text target") << true << QByteArray(",x\r\n") << u"TT"_s << true << QStringList{u"text:"_s, u"text:x"_s};
    QTest::newRow("characters after a closing quote skipped")
                                                   << true << QByteArray("\"a\" junk,\"b\"\r\n") << u"TT"_s << true << QStringList{u"text:a"_s, u"text:b"_s};
    // Only plain decimal forms read as numbers: trailing letters, an exponent or a leading plus
    // leave the field as text.
    QTest::newRow("unquoted non-number gives its text")
                                                   << true << QByteArray("12abc,1e3,+5\r\n") << u"AAA"_s << true << QStringList{u"text:12abc"_s, u"text:1e3"_s, u"text:+5"_s};
    // "-0" keeps its sign, which describe shows as "number:-0", and "007" reads as 7.
    QTest::newRow("whole numbers: minus zero, leading zeros") << true << QByteArray("-0,007\r\n") << u"AA"_s << true << QStringList{u"number:-0"_s, u"number:7"_s};
    // ".5" needs no digit before the point, and a blank before the line end is ignored.
    QTest::newRow("decimal fractions, trailing blank") << true << QByteArray("12.5,-.5 \r\n") << u"AA"_s << true << QStringList{u"number:12.5"_s, u"number:-0.5"_s};
    QTest::newRow("date field into a text target as it stands")
                                                   << true << QByteArray("#2005-07-02#\r\n") << u"T"_s << true << QStringList{u"text:#2005-07-02#"_s};
    // 2005-02-30 is no calendar date, so the whole field, number signs included, stays text; the
    // "x" after the closing sign is skipped.
    QTest::newRow("number signs around a non-date give the text")
                                                   << true << QByteArray("#2005-02-30#,#today#x\r\n") << u"AA"_s << true << QStringList{u"text:#2005-02-30#"_s, u"text:#today#"_s};
    // Between number signs a comma does not end the field.
    QTest::newRow("comma between number signs belongs to the field")
                                                   << true << QByteArray("#a,b#,c\r\n") << u"AT"_s << true << QStringList{u"text:#a,b#"_s, u"text:c"_s};
    // A blank line is one empty field, so three targets take three lines here.
    QTest::newRow("blank line is an empty field")  << true << QByteArray("4710\r\n\r\n3360\r\n") << u"AAT"_s << true << QStringList{u"number:4710"_s, u"empty"_s, u"text:3360"_s};
    // A comma at the end starts no second field, so the text target keeps the sentinel and the
    // read is not ok; trailing blanks behave the same.
    QTest::newRow("file ends after a comma")       << true << QByteArray("4710,") << u"AT"_s << false << QStringList{u"number:4710"_s, untouched};
    QTest::newRow("file ends in blanks")           << true << QByteArray("4710,   ") << u"AT"_s << false << QStringList{u"number:4710"_s, untouched};
    QTest::newRow("5C second byte neither delimits nor escapes")
                                                   << true << QByteArray::fromHex("22 93FA 82CC 975C 92E8 22 2C 31 0D0A") << u"TA"_s << true << QStringList{u"text:日の予定"_s, u"number:1"_s};
    // clang-format on
}

void TestRecordFile::readCases()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kinds);
    QFETCH(bool, ok);
    QFETCH(QStringList, expected);

    const QString fileName = u"todo.dat"_s;
    if (exists)
        MBP_REQUIRE(writeBytes(fileName, bytes));

    QList<RecordValue> values(kinds.size(), RecordValue(Untouched));
    // Text targets get their own QString list; both lists are sized to kinds so that index i
    // matches, and an unused slot simply stays the sentinel.
    QList<QString> texts(kinds.size(), Untouched);
    QList<RecordTarget> targets;
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (kinds[i] == u'A')
            targets.append(&values[i]);
        else
            targets.append(&texts[i]);
    }

    const ReadResult read = RecordFile::readRecord(fileName, targets);
    QCOMPARE(read.ok(), ok);
    // Even the rows that are not ok hold only bytes that decode without replacement characters.
    QVERIFY(read.decodedCleanly);
    // Reading a missing file must not create it.
    QCOMPARE(QFile::exists(fileName), exists);

    QStringList got;
    for (qsizetype i = 0; i < kinds.size(); ++i)
        got.append(kinds[i] == u'A' ? describe(values[i]) : u"text:"_s + texts[i]);
    QCOMPARE(got, expected);
}

void TestRecordFile::invalidBytesAreReportedNotFatal()
{
    // "日", an undefined byte, then a lead byte whose trail is the closing quote.
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, QByteArray::fromHex("22 93FA FF 81 22 0D0A")));
    QString text;
    const ReadResult read = RecordFile::readRecord(u"memo.dat"_s, {&text});
    QVERIFY(read.ok());
    // Bad bytes make decodedCleanly false but do not fail the read.
    QVERIFY(!read.decodedCleanly);
    // The quote after the stray lead byte still closes the text, so each bad spot becomes one
    // U+FFFD.
    QCOMPARE(text, u"日\uFFFD\uFFFD"_s);
}

void TestRecordFile::unencodableRefusedThenReplaced()
{
    const QByteArray earlier("\"old memo\"\r\n");
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, earlier));
    const QList<RecordItem> items{QDate(2005, 7, 12), u"wave¥, 😀"_s, u"¥ again"_s};

    const WriteResult refused = RecordFile::writeRecord(u"memo.dat"_s, items);
    // By default any character that cannot be encoded refuses the whole write.
    QCOMPARE(refused.status, WriteResult::Status::Unencodable);
    // Each offending character is listed once in the order found: the second "¥", in the third
    // item, is not repeated.
    QCOMPARE(refused.unencodable, u"¥😀"_s);
    QCOMPARE(fileBytes(u"memo.dat"_s), earlier);

    // A refused write to a name that does not exist yet must create nothing.
    QVERIFY(!RecordFile::writeRecord(u"new.dat"_s, items).ok());
    QVERIFY(!QFile::exists(u"new.dat"_s));

    const WriteResult replaced =
        RecordFile::writeRecord(u"memo.dat"_s, items, RecordFile::Unencodable::Replace);
    QVERIFY2(replaced.ok(), qPrintable(replaced.error));
    // Replace mode writes "?" for each unencodable character and still reports which ones it
    // replaced; the date field is unaffected.
    QCOMPARE(replaced.unencodable, u"¥😀"_s);
    QCOMPARE(fileBytes(u"memo.dat"_s), QByteArray("#2005-07-12#,\"wave?, ?\",\"? again\"\r\n"));
}

void TestRecordFile::itemsWithoutWrittenForm_data()
{
    QTest::addColumn<RecordItem>("item");

    // clang-format off
    QTest::newRow("not a number")     << RecordItem(std::numeric_limits<float>::quiet_NaN());
    QTest::newRow("infinity")         << RecordItem(-std::numeric_limits<float>::infinity());
    QTest::newRow("invalid date")     << RecordItem(QDate());
    QTest::newRow("year after 9999")  << RecordItem(QDate(10000, 1, 1));
    QTest::newRow("year before 1")    << RecordItem(QDate(-1, 12, 31));
    // clang-format on
}

// NaN, infinities and dates outside years 1 to 9999 have no written form, so the whole write fails
// with a message even though the first item "a" could be written, and the earlier file keeps its
// bytes.
void TestRecordFile::itemsWithoutWrittenForm()
{
    QFETCH(RecordItem, item);

    const QByteArray earlier("4710,3360\r\n");
    MBP_REQUIRE(writeBytes(u"mossbirchpad.ini"_s, earlier));
    const WriteResult written = RecordFile::writeRecord(u"mossbirchpad.ini"_s, {u"a"_s, item});
    QCOMPARE(written.status, WriteResult::Status::Failed);
    QVERIFY(!written.error.isEmpty());
    QCOMPARE(fileBytes(u"mossbirchpad.ini"_s), earlier);
}

void TestRecordFile::directoryInTheWay()
{
    QVERIFY(QDir().mkdir(u"todo.dat"_s));
    MBP_REQUIRE(writeBytes(u"todo.dat/keep"_s, "kept"));

    const WriteResult written = RecordFile::writeRecord(u"todo.dat"_s, {u"memo"_s});
    QCOMPARE(written.status, WriteResult::Status::Failed);
    QVERIFY(!written.error.isEmpty());
    QVERIFY(QFileInfo(u"todo.dat"_s).isDir());
    QCOMPARE(fileBytes(u"todo.dat/keep"_s), QByteArray("kept"));
    // Apart from the directory itself, no entry of any kind, hidden ones included, may appear in
    // the folder.
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"todo.dat"_s});
}

void TestRecordFile::fileSizeLimitKeepsEarlierFile_data()
{
    QTest::addColumn<qsizetype>("memoSize");

    // Files may grow to 4 KiB: the first part of the memo is written, the rest refused.
    QTest::newRow("just over the limit") << qsizetype(6000);
    QTest::newRow("far over the limit") << qsizetype(100000);
}

void TestRecordFile::fileSizeLimitKeepsEarlierFile()
{
    QFETCH(qsizetype, memoSize);

    const QByteArray earlier("\"the old memo\"\r\n");
    MBP_REQUIRE(writeBytes(u"memo.dat"_s, earlier));

    // Forking confines the file size limit and the ignored SIGXFSZ to the child; the parent reads
    // the outcome from the exit status.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Soft and hard limits are both 4096 bytes, so the child cannot raise its own limit back.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN); // so that write() fails with EFBIG instead of killing us
        const WriteResult written =
            RecordFile::writeRecord(u"memo.dat"_s, {QString(memoSize, u'x')});
        const bool reported =
            written.status == WriteResult::Status::Failed && !written.error.isEmpty();
        // _exit skips exit handlers and Qt's test teardown in the child, so only the parent
        // reports results.
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // 1: the failure was not reported

    // After the child's failed write the earlier file must be intact, with no temporary left
    // beside it.
    QCOMPARE(fileBytes(u"memo.dat"_s), earlier);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{u"memo.dat"_s});
}

QTEST_GUILESS_MAIN(TestRecordFile)
#include "tst_record_file.moc"
