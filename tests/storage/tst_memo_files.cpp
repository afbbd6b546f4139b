#include "memo_folder_here.h"
#include "daily_memo_file.h"
#include "todo_file.h"

#include "child_process.h"
#include "file_bytes.h"
#include "injected_faults.h"
#include "scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

using Kind = SaveProblem::Kind;

const QDate today(2005, 7, 14);
const QString july12 = u" 2005年 7月 12日の予定.dat"_s;
const QByteArray Missing = "<missing>";
const QByteArray Unchanged = "<unchanged>";
const QString Untouched = u"<untouched>"_s;
constexpr int NoProblem = -1;

QByteArray bytesOf(const QString &name)
{
    return QFileInfo::exists(name) ? fileBytes(name) : Missing;
}

void put(const QString &name, const QByteArray &bytes)
{
    if (bytes == Missing)
        QFile::remove(name);
    else
        MBP_REQUIRE(writeBytes(name, bytes));
}

// One of the two memo files, loaded and saved the way its window does.
struct Memo {
    explicit Memo(bool todo) : daily(2005, 7, 12, hereFolder()), todo(hereFolder()), isTodo(todo) {}
    QString fileName() const { return isTodo ? todo.fileName() : daily.fileName(); }
    QString load()
    {
        if (!isTodo)
            return daily.load();
        const std::optional<TodoFile::Contents> contents = todo.load();
        return contents ? contents->memo : QString();
    }
    SaveOutcome save(const QString &memo, const SaveConsent &consent)
    {
        return isTodo ? todo.save(today, memo, consent) : daily.save(memo, consent);
    }
    const MemoFile &file() const
    {
        return isTodo ? static_cast<const MemoFile &>(todo) : static_cast<const MemoFile &>(daily);
    }
    DailyMemoFile daily;
    TodoFile todo;
    bool isTodo;
};

// A sync tool that puts its own version in a file's place by writing a temporary and renaming
// it, at the moment a save of that file makes its own temporary.
class StrikingWriter {
public:
    StrikingWriter(const QString &fileName, QByteArray version)
        : m_path(QFile::encodeName(fileName)), m_version(std::move(version)),
          m_watch(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        inotify_add_watch(m_watch, ".", IN_CREATE);
        m_thread = std::thread([this] { run(); });
    }
    ~StrikingWriter()
    {
        if (m_thread.joinable())
            m_thread.join();
        close(m_watch);
    }
    // Waits until the writer struck, or gave up after five seconds without a save.
    bool struck()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_struck;
    }

private:
    void run()
    {
        const QByteArray saving = '.' + m_path + ".saving-";
        alignas(inotify_event) char buffer[4096];
        pollfd watch{m_watch, POLLIN, 0};
        while (poll(&watch, 1, 5000) > 0) {
            const ssize_t n = read(m_watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0 || !QByteArray(event->name).startsWith(saving))
                    continue;
                QFile file(QStringLiteral("sync-tool.tmp"));
                if (file.open(QIODevice::WriteOnly) && file.write(m_version) == m_version.size()) {
                    file.close();
                    m_struck = rename("sync-tool.tmp", m_path.constData()) == 0;
                }
                return;
            }
        }
    }

    QByteArray m_path;
    QByteArray m_version;
    int m_watch;
    std::thread m_thread;
    std::atomic<bool> m_struck = false;
};

} // namespace

class TestMemoFiles : public QObject {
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
    void unreadableForTheUserIsNeverWritten();
    void failedSaveOfUntouchedMemoAsksNothing();
    void recoveryKeepsTheTextInUtf8();
    void conflictCopyTakesTheNextFreeName();
    void readOnlyMemoIsNeverReplaced();
    void savesWhatTheNextOpeningReads();
    void vanishedFolderIsNamedAndTheTextKeptElsewhere();
    void storedButNotDurableIsNoChangeElsewhere();
    void folderMadeAgainIsUsedAgain();
    void versionWrittenDuringTheSaveSurvives_data();
    void versionWrittenDuringTheSaveSurvives();

private:
    std::optional<ScratchFolder> scratch;
};

void TestMemoFiles::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestMemoFiles::cleanup()
{
    scratch.reset();
}

void TestMemoFiles::saveNeverDestroysUnseenText_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QByteArray>("before");    // the file when the window loads it
    QTest::addColumn<QByteArray>("elsewhere"); // what another writer leaves before the save
    QTest::addColumn<QString>("typed");        // the memo saved
    QTest::addColumn<bool>("goOn");            // the user answers "save anyway" to the problem
    QTest::addColumn<int>("problem");          // what the first try reports
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QByteArray>("conflictCopy");

    const QByteArray a("\"a\"\r\n"), b("\"b\"\r\n"), z("\"z\"\r\n");
    // clang-format off
    QTest::newRow("new day, untouched: the empty memo is created")
        << false << Missing << Unchanged << Untouched << false << NoProblem << QByteArray("\"\"\r\n") << Missing;
    QTest::newRow("as written, untouched: rewritten as it was")
        << false << a << Unchanged << Untouched << false << NoProblem << a << Missing;
    QTest::newRow("edited")
        << false << a << Unchanged << u"b"_s << false << NoProblem << b << Missing;
    QTest::newRow("changed elsewhere, untouched: the newer file stays")
        << false << a << z << Untouched << false << NoProblem << z << Missing;
    QTest::newRow("changed elsewhere, edited: asks")
        << false << a << z << u"b"_s << false << int(Kind::ChangedElsewhere) << z << Missing;
    QTest::newRow("changed elsewhere, saved anyway: the other is kept as a copy")
        << false << a << z << u"b"_s << true << int(Kind::ChangedElsewhere) << b << z;
    QTest::newRow("deleted elsewhere, edited: asks")
        << false << a << Missing << u"b"_s << false << int(Kind::DeletedElsewhere) << Missing << Missing;
    QTest::newRow("deleted elsewhere, saved anyway: made again, no copy")
        << false << a << Missing << u"b"_s << true << int(Kind::DeletedElsewhere) << b << Missing;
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
    QTest::newRow("text after the closing quote, saved anyway")
        << false << QByteArray("\"memo\" tail\r\n") << Unchanged << u"memo!"_s << true
        << int(Kind::ExtraContent) << QByteArray("\"memo!\"\r\n") << Missing;
    QTest::newRow("bad bytes after the field, edited: asks")
        << false << QByteArray("\"a\"\xa0\r\n") << Unchanged << u"b"_s << false
        << int(Kind::ExtraContent) << QByteArray("\"a\"\xa0\r\n") << Missing;
    QTest::newRow("undecodable bytes, edited: asks")
        << false << QByteArray("\"\xa0\"\r\n") << Unchanged << u"b"_s << false
        << int(Kind::UnreadableBytes) << QByteArray("\"\xa0\"\r\n") << Missing;
    QTest::newRow("lone line feed inside, untouched: left alone")
        << false << QByteArray("\"a\nb\"\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("\"a\nb\"\r\n") << Missing;
    QTest::newRow("only blanks, edited: nothing to lose")
        << false << QByteArray("  \r\n") << Unchanged << u"b"_s << false << NoProblem << b << Missing;
    QTest::newRow("doubled quote, untouched: rewritten as it was")
        << false << QByteArray("\"say \"\"hi\"\"\"\r\n") << Unchanged << Untouched << false
        << NoProblem << QByteArray("\"say \"\"hi\"\"\"\r\n") << Missing;

    QTest::newRow("to-do, only a date, edited: a complete line")
        << true << QByteArray("#2005-07-02#\r\n") << Unchanged << u"x"_s << false << NoProblem
        << QByteArray("#2005-07-14#,\"x\"\r\n") << Missing;
    QTest::newRow("to-do, a number for a date, untouched: today's date as designed")
        << true << QByteArray("4710,\"m\"\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("#2005-07-14#,\"m\"\r\n") << Missing;
    QTest::newRow("to-do, a third field, edited: asks")
        << true << QByteArray("#2005-07-02#,\"m\",\"more\"\r\n") << Unchanged << u"m!"_s << false
        << int(Kind::ExtraContent) << QByteArray("#2005-07-02#,\"m\",\"more\"\r\n") << Missing;
    QTest::newRow("to-do, a lone note, untouched: left alone")
        << true << QByteArray("just a note\r\n") << Unchanged << Untouched << false << NoProblem
        << QByteArray("just a note\r\n") << Missing;
    QTest::newRow("to-do, changed elsewhere, untouched: the newer file stays")
        << true << QByteArray("#2005-07-02#,\"m\"\r\n") << QByteArray("#2005-07-13#,\"n\"\r\n")
        << Untouched << false << NoProblem << QByteArray("#2005-07-13#,\"n\"\r\n") << Missing;
    // clang-format on
}

void TestMemoFiles::saveNeverDestroysUnseenText()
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
    const QString shown = memo.load();
    if (elsewhere != Unchanged)
        put(memo.fileName(), elsewhere);

    const QString saved = typed == Untouched ? shown : typed;
    SaveConsent consent;
    const SaveOutcome first = memo.save(saved, consent);
    QCOMPARE(first ? int(first->kind) : NoProblem, problem);
    if (first && goOn) {
        consent.allow(first->kind);
        QCOMPARE(memo.save(saved, consent), std::nullopt);
    }
    QCOMPARE(bytesOf(memo.fileName()), after);
    QCOMPARE(bytesOf(todo ? u"todo.conflict.dat"_s : u" 2005年 7月 12日の予定.conflict.dat"_s),
             conflictCopy);
    // No temporary file is ever left behind.
    QVERIFY(QDir().entryList(QDir::Hidden | QDir::Files).filter(u".saving-"_s).isEmpty());
}

void TestMemoFiles::sameTextInOtherBytesIsSavedQuietly_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QByteArray>("before"); // the file when the window loads it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");    // the memo saved
    QTest::addColumn<QByteArray>("after"); // the file after that save

    const QByteArray ab("\"a\r\nb\"\r\n");
    // clang-format off
    QTest::newRow("line feeds, untouched: left byte for byte")
        << false << QByteArray("\"a\nb\"\n") << u"a\nb"_s << Untouched << QByteArray("\"a\nb\"\n");
    QTest::newRow("line feeds, edited: stored with CR LF")
        << false << QByteArray("\"a\nb\"\n") << u"a\nb"_s << u"a\nb!"_s << QByteArray("\"a\r\nb!\"\r\n");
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
    QTest::newRow("NEC row 13 code, edited: the code page's own code")
        << false << QByteArray("\"\x87\x90\"\r\n") << u"≒"_s << u"≒!"_s
        << QByteArray("\"\x81\xe0!\"\r\n");
    QTest::newRow("NEC-selected IBM extension, edited")
        << false << QByteArray("\"\xed\x40\"\r\n") << u"纊"_s << u"纊!"_s
        << QByteArray("\"\xfa\x5c!\"\r\n");
    QTest::newRow("IBM extension, edited")
        << false << QByteArray("\"\xfa\x4a\"\r\n") << u"Ⅰ"_s << u"Ⅰ!"_s
        << QByteArray("\"\x87\x54!\"\r\n");
    QTest::newRow("to-do, line feeds, untouched: today's date as designed, with CR LF")
        << true << QByteArray("#2005-07-02#,\"m\nn\"\n") << u"m\nn"_s << Untouched
        << QByteArray("#2005-07-14#,\"m\r\nn\"\r\n");
    QTest::newRow("to-do, only a date and a line feed, edited: a complete line")
        << true << QByteArray("#2005-07-02#\n") << QString() << u"x"_s
        << QByteArray("#2005-07-14#,\"x\"\r\n");
    // clang-format on
}

// Other line ends and other codes for the same characters hold no text the window does not
// show: nothing to ask about.
void TestMemoFiles::sameTextInOtherBytesIsSavedQuietly()
{
    QFETCH(bool, todo);
    QFETCH(QByteArray, before);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(QByteArray, after);

    Memo memo(todo);
    put(memo.fileName(), before);
    QCOMPARE(memo.load(), shown);
    QVERIFY(!memo.file().isEdited(shown));
    QCOMPARE(memo.save(typed == Untouched ? shown : typed, {}), std::nullopt);
    QCOMPARE(bytesOf(memo.fileName()), after);
}

void TestMemoFiles::unloadableFileIsNeverWritten_data()
{
    QTest::addColumn<bool>("todo");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");

    for (bool todo : {false, true}) {
        const char *which = todo ? "to-do" : "daily";
        QTest::addRow("%s, FIFO", which) << todo << u"fifo"_s << int(FileError::NotRegularFile);
        QTest::addRow("%s, directory", which) << todo << u"dir"_s << int(FileError::NotRegularFile);
        QTest::addRow("%s, over 4 MB", which) << todo << u"large"_s << int(FileError::TooLarge);
    }
}

void TestMemoFiles::unloadableFileIsNeverWritten()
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
        QVERIFY(big.write("\"") == 1 && big.resize(4 * 1024 * 1024 + 100));
    }
    struct stat before;
    QCOMPARE(stat(name.constData(), &before), 0);

    QCOMPARE(memo.load(), QString());
    QCOMPARE(int(memo.file().loadError()), error);
    QCOMPARE(memo.save(u"typed over it"_s, {}), std::nullopt);
    struct stat after;
    QCOMPARE(stat(name.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino); // the very same file, not replaced
    QCOMPARE(after.st_size, before.st_size);
}

// Permission bits do not stop root, so the reading is done as nobody.
void TestMemoFiles::unreadableForTheUserIsNeverWritten()
{
    const QByteArray stored("\"secret plans\"\r\n");
    MBP_REQUIRE(writeBytes(july12, stored));
    QVERIFY(QFile::setPermissions(july12, {}));
    QVERIFY(QFile::setPermissions(scratch->path(), QFile::Permissions::fromInt(0x7777)));
    const bool verdict = inChild([] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return false;
        DailyMemoFile file(2005, 7, 12, hereFolder());
        return file.load().isEmpty() && file.loadError() == FileError::NoPermission &&
               !file.save(u"typed"_s).has_value();
    });
    QVERIFY(verdict);
    QVERIFY(QFile::setPermissions(july12, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(fileBytes(july12), stored);
}

// A save that fails over a file already holding the memo loses nothing, so nothing is asked.
void TestMemoFiles::failedSaveOfUntouchedMemoAsksNothing()
{
    DailyMemoFile file(2005, 7, 12, hereFolder());
    MBP_REQUIRE(writeBytes(july12, "\"kept\"\r\n"));
    const QString shown = file.load();
    // Everyone may read the folder, nobody but root may write to it.
    QVERIFY(QFile::setPermissions(scratch->path(), QFile::Permissions::fromInt(0x5055)));
    const bool verdict = inChild([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return false;
        // The folder cannot be written now: an untouched memo goes quietly, an edited one asks.
        const SaveOutcome untouched = file.save(shown);
        const SaveOutcome edited = file.save(shown + u"!"_s);
        return !untouched && edited && edited->kind == Kind::CannotWrite &&
               edited->cause == FileError::NoPermission;
    });
    QVERIFY(QFile::setPermissions(scratch->path(), QFile::Permissions::fromInt(0x7700)));
    QVERIFY(verdict);
    QCOMPARE(fileBytes(july12), QByteArray("\"kept\"\r\n"));
}

void TestMemoFiles::recoveryKeepsTheTextInUtf8()
{
    DailyMemoFile file(2005, 7, 12, hereFolder());
    file.load();
    const QString memo = u"牛乳 🎉\nline two"_s;
    const QString kept = file.writeRecovery(memo);
    QCOMPARE(kept, hereFolder().filePath(u" 2005年 7月 12日の予定.recovered.txt"_s));
    QCOMPARE(fileBytes(kept), memo.toUtf8());
    QCOMPARE(file.writeRecovery(memo), hereFolder().filePath(u" 2005年 7月 12日の予定.recovered-2.txt"_s));
    QVERIFY(!QFile::exists(july12));
}

void TestMemoFiles::conflictCopyTakesTheNextFreeName()
{
    const QString firstCopy = u" 2005年 7月 12日の予定.conflict.dat"_s;
    MBP_REQUIRE(writeBytes(firstCopy, "\"an older conflict\"\r\n"));
    MBP_REQUIRE(writeBytes(july12, "\"a\"\r\n"));
    DailyMemoFile file(2005, 7, 12, hereFolder());
    file.load();
    MBP_REQUIRE(writeBytes(july12, "\"z\"\r\n"));
    SaveConsent consent;
    consent.allow(Kind::ChangedElsewhere);
    QCOMPARE(file.save(u"b"_s, consent), std::nullopt);
    QCOMPARE(fileBytes(july12), QByteArray("\"b\"\r\n"));
    QCOMPARE(fileBytes(firstCopy), QByteArray("\"an older conflict\"\r\n"));
    QCOMPARE(fileBytes(u" 2005年 7月 12日の予定.conflict-2.dat"_s), QByteArray("\"z\"\r\n"));
}

// A memo whose own mode forbids writing is shown, but never replaced, not even by root.
void TestMemoFiles::readOnlyMemoIsNeverReplaced()
{
    MBP_REQUIRE(writeBytes(july12, "\"fixed\"\r\n"));
    QCOMPARE(chmod(QFile::encodeName(july12).constData(), 0444), 0);
    struct stat before;
    QCOMPARE(stat(QFile::encodeName(july12).constData(), &before), 0);

    DailyMemoFile file(2005, 7, 12, hereFolder());
    QCOMPARE(file.load(), u"fixed"_s);
    QCOMPARE(file.loadError(), FileError::None);
    QVERIFY(file.isReadOnly());
    QCOMPARE(file.save(u"fixed"_s), std::nullopt);
    const SaveOutcome edited = file.save(u"changed"_s);
    QVERIFY(edited);
    QCOMPARE(edited->kind, Kind::CannotWrite);
    QCOMPARE(edited->cause, FileError::NoPermission);

    struct stat after;
    QCOMPARE(stat(QFile::encodeName(july12).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(fileBytes(july12), QByteArray("\"fixed\"\r\n"));

    QVERIFY(!DailyMemoFile(2005, 7, 13, hereFolder()).isReadOnly()); // a day without a file yet
}

// A file of 4 MiB is the largest an opening reads, so it is also the largest a save writes:
// the user is told, and nothing is lost on disk.
void TestMemoFiles::savesWhatTheNextOpeningReads()
{
    const qsizetype fourMiB = 4 * 1024 * 1024;
    const qsizetype quotesAndLineEnd = 4;
    const QString largest(fourMiB - quotesAndLineEnd, u'x');
    DailyMemoFile file(2005, 7, 12, hereFolder());
    file.load();
    QCOMPARE(file.save(largest), std::nullopt);
    QCOMPARE(QFileInfo(july12).size(), fourMiB);
    QCOMPARE(DailyMemoFile(2005, 7, 12, hereFolder()).load(), largest);

    const SaveOutcome tooLarge = file.save(largest + u"y"_s);
    QVERIFY(tooLarge);
    QCOMPARE(tooLarge->kind, Kind::CannotWrite);
    QCOMPARE(tooLarge->cause, FileError::TooLarge);
    QCOMPARE(QFileInfo(july12).size(), fourMiB);
}

void TestMemoFiles::vanishedFolderIsNamedAndTheTextKeptElsewhere()
{
    QVERIFY(QDir().mkdir(u"memos"_s));
    QVERIFY(QDir::setCurrent(u"memos"_s));
    MBP_REQUIRE(writeBytes(july12, "\"a\"\r\n"));
    DailyMemoFile file(2005, 7, 12, hereFolder());
    file.load();
    QVERIFY(QDir(scratch->path() + u"/memos"_s).removeRecursively());
    QVERIFY(!QFileInfo::exists(scratch->path() + u"/memos"_s));

    QCOMPARE(file.save(u"a"_s), std::nullopt); // nothing typed: nothing to ask
    const SaveOutcome problem = file.save(u"typed"_s);
    QVERIFY(problem);
    QCOMPARE(problem->kind, Kind::CannotWrite);
    QCOMPARE(problem->cause, FileError::FolderGone);

    const QTemporaryDir state;
    const QString fallback = state.filePath(u"mossbirchpad"_s);
    const QString kept = file.writeRecovery(u"typed"_s, fallback);
    QCOMPARE(kept, fallback + u"/ 2005年 7月 12日の予定.recovered.txt"_s);
    QCOMPARE(fileBytes(kept), QByteArray("typed"));
}

// The new file is in place when only the folder's sync failed; the next save must see its
// own text there, not a change made elsewhere.
void TestMemoFiles::storedButNotDurableIsNoChangeElsewhere()
{
    MBP_REQUIRE(writeBytes(july12, "\"a\"\r\n"));
    DailyMemoFile file(2005, 7, 12, hereFolder());
    file.load();
    failNextDirectorySync = true;
    const SaveOutcome notice = file.save(u"b"_s);
    QVERIFY(notice);
    QCOMPARE(notice->kind, Kind::NotDurable);
    QVERIFY(notice->isNotice());
    QVERIFY(!file.isEdited(u"b"_s));
    QCOMPARE(fileBytes(july12), QByteArray("\"b\"\r\n"));
    QCOMPARE(file.save(u"c"_s), std::nullopt);
    QCOMPARE(fileBytes(july12), QByteArray("\"c\"\r\n"));
}

// The working directory keeps pointing at the removed folder; the folder made again at the
// same path is another one, and it is where the memo belongs.
void TestMemoFiles::folderMadeAgainIsUsedAgain()
{
    const QString folder = scratch->filePath(u"memos"_s);
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QDir::setCurrent(folder));
    MBP_REQUIRE(writeBytes(july12, "\"a\"\r\n"));
    const MemoFolder calendar(folder);
    DailyMemoFile file(2005, 7, 12, calendar);
    QCOMPARE(file.load(), u"a"_s);
    QVERIFY(QDir(folder).removeRecursively());
    const SaveOutcome gone = file.save(u"b"_s);
    QVERIFY(gone);
    QCOMPARE(gone->cause, FileError::FolderGone);

    QVERIFY(QDir().mkdir(folder));
    SaveConsent consent;
    const SaveOutcome deleted = file.save(u"b"_s, consent);
    QVERIFY(deleted);
    QCOMPARE(deleted->kind, Kind::DeletedElsewhere); // the file went with its folder
    consent.allow(Kind::DeletedElsewhere);
    QCOMPARE(file.save(u"b"_s, consent), std::nullopt);
    QCOMPARE(fileBytes(folder + u'/' + july12), QByteArray("\"b\"\r\n"));
}

void TestMemoFiles::versionWrittenDuringTheSaveSurvives_data()
{
    QTest::addColumn<bool>("canSwap");
    QTest::addColumn<int>("told");
    QTest::addColumn<bool>("oursInPlace");

    // clang-format off
    QTest::newRow("files swapped: the other kept as a copy") << true  << int(Kind::KeptAside)        << true;
    QTest::newRow("no swap: looked at before the rename")    << false << int(Kind::ChangedElsewhere) << false;
    // clang-format on
}

// A 2.5 MB memo saved while a sync tool puts its version in place the moment the save's
// temporary file appears, before the save is over, five rounds: the tool's version is never
// lost, and the user is told.
void TestMemoFiles::versionWrittenDuringTheSaveSurvives()
{
    QFETCH(bool, canSwap);
    QFETCH(int, told);
    QFETCH(bool, oursInPlace);

    const QString large(2500 * 1000, u'x');
    const QByteArray theirs("\"from the sync tool\"\r\n");
    for (int round = 0; round < 5; ++round) {
        for (const QString &name : QDir().entryList(QDir::Files | QDir::Hidden))
            QFile::remove(name);
        MBP_REQUIRE(writeBytes(july12, "\"a\"\r\n"));
        DailyMemoFile file(2005, 7, 12, hereFolder());
        file.load();
        SaveOutcome outcome;
        StrikingWriter writer(july12, theirs);
        // Left to the scheduler, the writer would sometimes strike after the save is over.
        bool struck = false;
        atNextSync = [&] { struck = writer.struck(); };
        cannotSwap = !canSwap;
        outcome = file.save(large + QString::number(round));
        cannotSwap = false;
        atNextSync = nullptr;
        QVERIFY2(struck, qPrintable(u"round %1"_s.arg(round)));
        QVERIFY2(outcome, qPrintable(u"round %1"_s.arg(round)));
        QCOMPARE(int(outcome->kind), told);
        const QString copy = hereFolder().filePath(u" 2005年 7月 12日の予定.conflict.dat"_s);
        if (oursInPlace) {
            QCOMPARE(outcome->detail, copy);
            QCOMPARE(fileBytes(copy), theirs);
            QCOMPARE(fileBytes(july12).size(), large.size() + 1 + 4);
        } else {
            QCOMPARE(fileBytes(july12), theirs);
        }
    }
}

QTEST_GUILESS_MAIN(TestMemoFiles)
#include "tst_memo_files.moc"
