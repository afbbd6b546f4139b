/*
 * Tests that saving a daily or to-do memo never destroys file text the window did not show. Memo
 * loads a file, may let another writer change it, then saves through a SaveConsent. A save that
 * would lose unseen text returns a SaveOutcome naming the problem's Kind and writes nothing. After
 * consent.allow for that kind, a second save goes through, keeping another writer's version as a
 * conflict copy. Each file is loaded before it is saved, because the save judges both the typed
 * text and the file on disk against what load saw. Files are named relative to the working
 * directory, which the tests take to be the scratch folder.
 */
#include "memo_folder_here.h"
#include "daily_memo_file.h"
#include "todo_file.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

using Kind = SaveProblem::Kind;

// The date a to-do save writes into its first field, as the expected bytes of the to-do rows show.
const QDate today(2005, 7, 14);
// Marks a file that does not exist: bytesOf returns it for an absent file and put removes the file
// when given it.
const QByteArray Missing = "<missing>";
// Used in the elsewhere column when no other writer touches the file between load and save.
const QByteArray Unchanged = "<unchanged>";
// Used in the typed column to save exactly the text that load returned.
const QString Untouched = u"<untouched>"_s;
// Stands in the problem column for a save that returns no problem, so it must differ from every
// Kind converted to int.
constexpr int NoProblem = -1;

QByteArray bytesOf(const QString &name)
{
    // The existence check lets a missing file compare equal to Missing instead of going through
    // fileBytes.
    return QFileInfo::exists(name) ? fileBytes(name) : Missing;
}

void put(const QString &name, const QByteArray &bytes)
{
    // Removing rather than writing lets a row start from, or change into, a day that has no file.
    if (bytes == Missing)
        QFile::remove(name);
    else
        MBP_REQUIRE(writeBytes(name, bytes));
}

// One of the two memo files, loaded and saved the way its window does.
struct Memo {
    // Both files are built in every case; isTodo alone chooses which one the helpers use.
    explicit Memo(bool todo) : daily(2005, 7, 12, hereFolder()), todo(hereFolder()), isTodo(todo) {}
    QString fileName() const { return isTodo ? todo.fileName() : daily.fileName(); }
    QString load()
    {
        if (!isTodo)
            return daily.load();
        const std::optional<TodoFile::Contents> contents = todo.load();
        // A to-do file that yields no contents shows as an empty memo.
        return contents ? contents->memo : QString();
    }
    SaveOutcome save(const QString &memo, const SaveConsent &consent)
    {
        // Only the to-do save is given a date, which it writes into the file.
        return isTodo ? todo.save(today, memo, consent) : daily.save(memo, consent);
    }
    const MemoFile &file() const
    {
        // Both casts go to the shared MemoFile base, so loadError and isEdited can be asked of
        // either kind.
        return isTodo ? static_cast<const MemoFile &>(todo) : static_cast<const MemoFile &>(daily);
    }
    DailyMemoFile daily;
    TodoFile todo;
    bool isTodo;
};

} // namespace

class TestMemoFileConsent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void saveNeverDestroysUnseenText_data();
    void saveNeverDestroysUnseenText();
    void sameTextInOtherBytesIsSavedQuietly_data();
    void sameTextInOtherBytesIsSavedQuietly();
    void unloadableFileIsNeverWritten_data();
    void unloadableFileIsNeverWritten();

private:
    // Recreated in init and dropped in cleanup, so each test function runs in an empty folder of
    // its own.
    std::optional<ScratchFolder> scratch;
};

void TestMemoFileConsent::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoFileConsent::cleanup()
{
    // Resetting here removes the folder as soon as the test ends instead of at the next init.
    scratch.reset();
}

void TestMemoFileConsent::saveNeverDestroysUnseenText_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QByteArray>("before");    // the file when the window loads it
    QTest::addColumn<QByteArray>("elsewhere"); // what another writer leaves before the save
    QTest::addColumn<QString>("typed");        // the memo saved
    QTest::addColumn<bool>("goOn");            // the user answers "save anyway" to the problem
    QTest::addColumn<int>("problem");          // what the first try reports
    // The file's bytes after both tries, or Missing.
    QTest::addColumn<QByteArray>("after");
    // The bytes of the conflict copy, or Missing when none may be made.
    QTest::addColumn<QByteArray>("conflictCopy");

    // Each of these is a single quoted field ended by CR LF, the form a save writes.
    const QByteArray a("\"a\"\r\n"), b("\"b\"\r\n"), z("\"z\"\r\n");
    // clang-format off
    QTest::newRow("new day, untouched: the empty memo is created")
        << false << Missing << Unchanged << Untouched << false << NoProblem << QByteArray("\"\"\r\n") << Missing;
    QTest::newRow("as written, untouched: rewritten as it was")
        << false << a << Unchanged << Untouched << false << NoProblem << a << Missing;
    QTest::newRow("edited")
        << false << a << Unchanged << u"b"_s << false << NoProblem << b << Missing;
    // An untouched save reports nothing and leaves the other writer's bytes in place.
    QTest::newRow("changed elsewhere, untouched: the newer file stays")
        << false << a << z << Untouched << false << NoProblem << z << Missing;
    QTest::newRow("changed elsewhere, edited: asks")
        << false << a << z << u"b"_s << false << int(Kind::ChangedElsewhere) << z << Missing;
    // With consent, the typed text takes the file's place and the other writer's version moves to
    // the conflict copy.
    QTest::newRow("changed elsewhere, saved anyway: the other is kept as a copy")
        << false << a << z << u"b"_s << true << int(Kind::ChangedElsewhere) << b << z;
    QTest::newRow("deleted elsewhere, edited: asks")
        << false << a << Missing << u"b"_s << false << int(Kind::DeletedElsewhere) << Missing << Missing;
    // A file deleted elsewhere has nothing to keep, so no copy is made.
    QTest::newRow("deleted elsewhere, saved anyway: made again, no copy")
        << false << a << Missing << u"b"_s << true << int(Kind::DeletedElsewhere) << b << Missing;
    // A file that appeared after loading a new day is reported as changed elsewhere; there is no
    // separate kind for it.
    QTest::newRow("created elsewhere for a new day, edited: asks")
        << false << Missing << z << u"b"_s << false << int(Kind::ChangedElsewhere) << z << Missing;
    QTest::newRow("unquoted with a comma, untouched: left alone")
        << false << QByteArray("hello, world\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("hello, world\r\n") << Missing;
    QTest::newRow("unquoted with a comma, edited: asks")
        << false << QByteArray("hello, world\r\n") << Unchanged << u"hello!"_s << false
        << int(Kind::ExtraContent) << QByteArray("hello, world\r\n") << Missing;
    QTest::newRow("two lines, edited: asks")
        << false << QByteArray("\"a\"\r\n\"b\"\r\n") << Unchanged << u"c"_s << false
        << int(Kind::ExtraContent) << QByteArray("\"a\"\r\n\"b\"\r\n") << Missing;
    QTest::newRow("two lines ended by line feeds, edited: asks")
        << false << QByteArray("\"a\"\n\"b\"\n") << Unchanged << u"c"_s << false
        << int(Kind::ExtraContent) << QByteArray("\"a\"\n\"b\"\n") << Missing;
    // After consent the save writes the canonical form, so the text after the closing quote is
    // gone.
    QTest::newRow("text after the closing quote, saved anyway")
        << false << QByteArray("\"memo\" tail\r\n") << Unchanged << u"memo!"_s << true
        << int(Kind::ExtraContent) << QByteArray("\"memo!\"\r\n") << Missing;
    // Bytes outside the quotes count as extra content even though they cannot be decoded.
    QTest::newRow("bad bytes after the field, edited: asks")
        << false << QByteArray("\"a\"\xa0\r\n") << Unchanged << u"b"_s << false
        << int(Kind::ExtraContent) << QByteArray("\"a\"\xa0\r\n") << Missing;
    // Inside the quotes, undecodable bytes are reported as unreadable instead.
    QTest::newRow("undecodable bytes, edited: asks")
        << false << QByteArray("\"\xa0\"\r\n") << Unchanged << u"b"_s << false
        << int(Kind::UnreadableBytes) << QByteArray("\"\xa0\"\r\n") << Missing;
    // A lone line feed inside the quotes stays part of the field and does not end the line.
    QTest::newRow("lone line feed inside, untouched: left alone")
        << false << QByteArray("\"a\nb\"\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("\"a\nb\"\r\n") << Missing;
    // A file holding only blanks has no text to lose, so the edited save goes through without
    // asking.
    QTest::newRow("only blanks, edited: nothing to lose")
        << false << QByteArray("  \r\n") << Unchanged << u"b"_s << false << NoProblem << b << Missing;
    QTest::newRow("doubled quote, untouched: rewritten as it was")
        << false << QByteArray("\"say \"\"hi\"\"\"\r\n") << Unchanged << Untouched << false
        << NoProblem << QByteArray("\"say \"\"hi\"\"\"\r\n") << Missing;

    QTest::newRow("to-do, only a date, edited: a complete line")
        << true << QByteArray("#2005-07-02#\r\n") << Unchanged << u"x"_s << false << NoProblem
        << QByteArray("#2005-07-14#,\"x\"\r\n") << Missing;
    // A to-do save writes even when nothing was typed: the number in the date field is replaced by
    // today.
    QTest::newRow("to-do, a number for a date, untouched: today's date as designed")
        << true << QByteArray("4710,\"m\"\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("#2005-07-14#,\"m\"\r\n") << Missing;
    QTest::newRow("to-do, a third field, edited: asks")
        << true << QByteArray("#2005-07-02#,\"m\",\"more\"\r\n") << Unchanged << u"m!"_s << false
        << int(Kind::ExtraContent) << QByteArray("#2005-07-02#,\"m\",\"more\"\r\n") << Missing;
    // A line without the to-do form is left byte for byte when nothing was typed.
    QTest::newRow("to-do, a lone note, untouched: left alone")
        << true << QByteArray("just a note\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("just a note\r\n") << Missing;
    QTest::newRow("to-do, changed elsewhere, untouched: the newer file stays")
        << true << QByteArray("#2005-07-02#,\"m\"\r\n") << QByteArray("#2005-07-13#,\"n\"\r\n")
        << Untouched << false << NoProblem << QByteArray("#2005-07-13#,\"n\"\r\n") << Missing;
    // clang-format on
}

void TestMemoFileConsent::saveNeverDestroysUnseenText()
{
    QFETCH(bool, todo);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, elsewhere);
    QFETCH(QString, typed);
    QFETCH(bool, goOn);
    QFETCH(int, problem);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, conflictCopy);

    Memo memo(todo);
    put(memo.fileName(), before);
    // Loading comes before the other writer, so the save sees its change.
    const QString shown = memo.load();
    if (elsewhere != Unchanged)
        put(memo.fileName(), elsewhere);

    const QString saved = typed == Untouched ? shown : typed;
    SaveConsent consent;
    // A default consent allows no kind, so any problem is reported and nothing is written.
    const SaveOutcome first = memo.save(saved, consent);
    QCOMPARE(first ? int(first->kind) : NoProblem, problem);
    if (first && goOn) {
        // Only the reported kind is allowed; the retry must then return no problem at all.
        consent.allow(first->kind);
        QCOMPARE(memo.save(saved, consent), std::nullopt);
    }
    QCOMPARE(bytesOf(memo.fileName()), after);
    // The copy's name inserts .conflict before the extension of the memo file's name.
    QCOMPARE(bytesOf(todo ? u"todo.conflict.dat"_s : u" 2005年 7月 12日の予定.conflict.dat"_s),
             conflictCopy);
    // No temporary file is ever left behind.
    QVERIFY(QDir().entryList(QDir::Hidden | QDir::Files).filter(u".saving-"_s).isEmpty());
}

void TestMemoFileConsent::sameTextInOtherBytesIsSavedQuietly_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QByteArray>("before"); // the file when the window loads it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");    // the memo saved
    QTest::addColumn<QByteArray>("after"); // the file after that save

    // The form a save writes for a two-line memo.
    const QByteArray ab("\"a\r\nb\"\r\n");
    // clang-format off
    QTest::newRow("line feeds, untouched: left byte for byte")
        << false << QByteArray("\"a\nb\"\n") << u"a\nb"_s << Untouched << QByteArray("\"a\nb\"\n");
    QTest::newRow("line feeds, edited: stored with CR LF")
        << false << QByteArray("\"a\nb\"\n") << u"a\nb"_s << u"a\nb!"_s << QByteArray("\"a\r\nb!\"\r\n");
    // Lone carriage returns are read as line breaks, just as lone line feeds are.
    QTest::newRow("lone carriage returns, untouched: left byte for byte")
        << false << QByteArray("\"a\rb\"\r") << u"a\nb"_s << Untouched << QByteArray("\"a\rb\"\r");
    QTest::newRow("lone carriage returns, edited: stored with CR LF")
        << false << QByteArray("\"a\rb\"\r") << u"a\nb"_s << u"a\nb!"_s << QByteArray("\"a\r\nb!\"\r\n");
    QTest::newRow("no line end after the field, edited")
        << false << QByteArray("\"a\"") << u"a"_s << u"b"_s << QByteArray("\"b\"\r\n");
    QTest::newRow("blank lines after the field, edited")
        << false << QByteArray("\"a\"\r\n\r\n\n") << u"a"_s << u"b"_s << QByteArray("\"b\"\r\n");
    QTest::newRow("as written, untouched: nothing to change")
        << false << ab << u"a\nb"_s << Untouched << ab;
    // ≒ is 81 E0 and, in NEC row 13, 87 90; 纊 is FA 5C and, among NEC's selection of the IBM
    // extensions, ED 40; Ⅰ is 87 54 and, among the IBM extensions, FA 4A.
    QTest::newRow("NEC row 13 code, untouched: left byte for byte")
        << false << QByteArray("\"\x87\x90\"\r\n") << u"≒"_s << Untouched
        << QByteArray("\"\x87\x90\"\r\n");
    // An edited save writes each character by the code page's own code, so the alternative code
    // read from the file is replaced.
    QTest::newRow("NEC row 13 code, edited: the code page's own code")
        << false << QByteArray("\"\x87\x90\"\r\n") << u"≒"_s << u"≒!"_s
        << QByteArray("\"\x81\xe0!\"\r\n");
    QTest::newRow("NEC-selected IBM extension, edited")
        << false << QByteArray("\"\xed\x40\"\r\n") << u"纊"_s << u"纊!"_s
        << QByteArray("\"\xfa\x5c!\"\r\n");
    QTest::newRow("IBM extension, edited")
        << false << QByteArray("\"\xfa\x4a\"\r\n") << u"Ⅰ"_s << u"Ⅰ!"_s
        << QByteArray("\"\x87\x54!\"\r\n");
    // Untouched to-do memos are still rewritten with today's date, and the line breaks then become
    // CR LF.
    QTest::newRow("to-do, line feeds, untouched: today's date as designed, with CR LF")
        << true << QByteArray("#2005-07-02#,\"m\nn\"\n") << u"m\nn"_s << Untouched
        << QByteArray("#2005-07-14#,\"m\r\nn\"\r\n");
    // A to-do file holding only a date shows as an empty memo.
    QTest::newRow("to-do, only a date and a line feed, edited: a complete line")
        << true << QByteArray("#2005-07-02#\n") << QString() << u"x"_s
        << QByteArray("#2005-07-14#,\"x\"\r\n");
    // clang-format on
}

// Other line ends and other codes for the same characters hold no text the window does not
// show: nothing to ask about.
void TestMemoFileConsent::sameTextInOtherBytesIsSavedQuietly()
{
    QFETCH(bool, todo);
    QFETCH(QByteArray, before);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);

    Memo memo(todo);
    put(memo.fileName(), before);
    QCOMPARE(memo.load(), shown);
    // The memo counts as unedited even though its bytes differ from what a save would write.
    QVERIFY(!memo.file().isEdited(shown));
    // An empty consent suffices, since no row may report a problem.
    QCOMPARE(memo.save(typed == Untouched ? shown : typed, {}), std::nullopt);
    QCOMPARE(bytesOf(memo.fileName()), after);
}

void TestMemoFileConsent::unloadableFileIsNeverWritten_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");

    for (bool todo : {false, true}) {
        const char *which = todo ? "to-do" : "daily";
        // Each row is added once for the daily file and once for the to-do file.
        QTest::addRow("%s, FIFO", which) << todo << u"fifo"_s << int(FileError::NotRegularFile);
        QTest::addRow("%s, directory", which) << todo << u"dir"_s << int(FileError::NotRegularFile);
        QTest::addRow("%s, over 4 MB", which) << todo << u"large"_s << int(FileError::TooLarge);
    }
}

void TestMemoFileConsent::unloadableFileIsNeverWritten()
{
    QFETCH(bool, todo);
    QFETCH(QString, kind);
    QFETCH(int, error);

    Memo memo(todo);
    const QByteArray name = QFile::encodeName(memo.fileName());
    if (kind == u"fifo"_s) {
        QCOMPARE(mkfifo(name.constData(), 0600), 0);
    } else if (kind == u"dir"_s) {
        QVERIFY(QDir().mkdir(memo.fileName()));
    } else {
        QFile big(memo.fileName());
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The file starts with a quote and is then extended past 4 MiB, so its size alone is over
        // the limit.
        QVERIFY(big.write("\"") == 1 && big.resize(4 * 1024 * 1024 + 100));
    }
    struct stat before;
    // Inode and size are recorded so that a replacement by rename would show.
    QCOMPARE(stat(name.constData(), &before), 0);

    // A file that cannot be loaded shows as an empty memo, with the reason kept in loadError.
    QCOMPARE(memo.load(), QString());
    QCOMPARE(int(memo.file().loadError()), error);
    // The save reports no problem, yet the checks below require the file to be neither written nor
    // replaced.
    QCOMPARE(memo.save(u"typed over it"_s, {}), std::nullopt);
    struct stat after;
    QCOMPARE(stat(name.constData(), &after), 0);
    // A rename over the name would give a new inode even if the size were the same.
    QCOMPARE(after.st_ino, before.st_ino); // the very same file, not replaced
    QCOMPARE(after.st_size, before.st_size);
}

QTEST_GUILESS_MAIN(TestMemoFileConsent)
#include "tst_memo_file_consent.moc"
