#include "memo_folder_here.h"
#include "daily_memo_file.h"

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

const QString july12 = u" 2005年 7月 12日の予定.dat"_s;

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
