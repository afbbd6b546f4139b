#include "memo_folder_here.h"
#include "daily_memo_file.h"
#include "memo_versions.h"
#include "todo_file.h"

#include "day13_memo.h"
#include "file_bytes.h"
#include "require.h"
#include "scratch_folder.h"

#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace mbp;

class TestSyncEngineReplacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void engineReplacementIsNoDeletion_data();
    void engineReplacementIsNoDeletion();
    void missingFileWithoutEngineIsNotWaitedFor_data();
    void missingFileWithoutEngineIsNotWaitedFor();

private:
    std::optional<ScratchFolder> scratch;
};

void TestSyncEngineReplacement::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestSyncEngineReplacement::cleanup()
{
    scratch.reset();
}

void TestSyncEngineReplacement::engineReplacementIsNoDeletion_data()
{
    QTest::addColumn<bool>("todo");
    QTest::newRow("day memo") << false;
    QTest::newRow("to-do memo") << true;
}

// Syncthing replaces a file by writing .syncthing.NAME.tmp, removing NAME and renaming the
// temporary to NAME. A memo read or saved in between must see the engine's new text: taken for
// a deletion, the memo box would come up empty, or a save would put the window's text there
// only for the engine's rename to destroy it a moment later.
void TestSyncEngineReplacement::engineReplacementIsNoDeletion()
{
    QFETCH(bool, todo);
    const QString name = todo ? u"todo.dat"_s : Day13;
    const QByteArray before = todo ? "#2026-12-12#,\"before\"\r\n" : "\"before\"\r\n";
    const QByteArray arriving = todo ? "#2026-12-13#,\"arriving\"\r\n" : "\"arriving\"\r\n";
    const QString temporary = u".syncthing."_s + name + u".tmp"_s;

    auto load = [&](auto &file) {
        if constexpr (std::is_same_v<std::decay_t<decltype(file)>, TodoFile>) {
            const auto stored = file.load();
            return stored ? stored->memo : QString();
        } else {
            return file.load();
        }
    };
    auto replaceLikeTheEngine = [&](std::atomic<bool> &gapOpen) {
        return std::thread([&] {
            ::unlink(QFile::encodeName(name).constData());
            gapOpen = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(name).constData());
        });
    };
    auto check = [&](auto &file) {
        // Loading in the gap.
        MBP_REQUIRE(writeBytes(name, before));
        MBP_REQUIRE(writeBytes(temporary, arriving));
        std::atomic<bool> gapOpen = false;
        std::thread engine = replaceLikeTheEngine(gapOpen);
        while (!gapOpen)
            std::this_thread::yield();
        const QString shown = load(file);
        engine.join();
        QCOMPARE(shown, u"arriving"_s);

        // Saving, after the user said to go ahead, in the gap: the engine's text is kept as a
        // conflict copy and the window's text is the memo.
        MBP_REQUIRE(writeBytes(temporary, before));
        gapOpen = false;
        engine = replaceLikeTheEngine(gapOpen);
        while (!gapOpen)
            std::this_thread::yield();
        SaveConsent consent;
        consent.allow(SaveProblem::Kind::ChangedElsewhere);
        SaveOutcome problem;
        if constexpr (std::is_same_v<std::decay_t<decltype(file)>, TodoFile>)
            problem = file.save(QDate(2026, 12, 13), u"typed"_s, consent);
        else
            problem = file.save(u"typed"_s, consent);
        engine.join();
        QVERIFY(!problem);
        QVERIFY(fileBytes(name).contains("\"typed\""));
        const QList<MemoVersion> versions = findVersions(name);
        QCOMPARE(versions.size(), 1);
        QVERIFY(fileBytes(versions.first().fileName).contains("\"before\""));
    };
    if (todo) {
        TodoFile file(hereFolder());
        check(file);
    } else {
        DailyMemoFile file(2026, 12, 13, hereFolder());
        check(file);
    }
}

void TestSyncEngineReplacement::missingFileWithoutEngineIsNotWaitedFor_data()
{
    QTest::addColumn<bool>("staleTemporary");
    QTest::newRow("no temporary: a new memo") << false;
    QTest::newRow("a temporary an interrupted transfer left") << true;
}

// A window must not hang for the engine when no replacement is under way.
void TestSyncEngineReplacement::missingFileWithoutEngineIsNotWaitedFor()
{
    QFETCH(bool, staleTemporary);
    if (staleTemporary) {
        MBP_REQUIRE(writeBytes(u".syncthing."_s + Day13 + u".tmp"_s, "\"half"));
        // Its change time cannot be set back, so it is let grow old.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    const auto start = std::chrono::steady_clock::now();
    QVERIFY(!waitForReplacementBySyncEngine(Day13));
    // A second would be the wait for an engine.
    QVERIFY(std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500));
    MBP_REQUIRE(writeBytes(Day13, StoredYotei));
    QVERIFY(waitForReplacementBySyncEngine(Day13));
}

QTEST_GUILESS_MAIN(TestSyncEngineReplacement)
#include "tst_sync_engine_replacement.moc"
