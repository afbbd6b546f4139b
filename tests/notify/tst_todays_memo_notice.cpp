/*
 * Tests the once-a-day notice of today's memo. noticeSummary and noticeBody build the title and
 * text, and TodaysMemoNotice reads a day's memo file from a MemoFolder and passes the result to a
 * Notifier. A RecordingNotifier stands in for the desktop notification server: it keeps every send
 * and can fire the action the way a click would. Before each test, init makes a fresh scratch
 * folder, and storeMemo writes day files into it by relative name. Tests call offer with dates,
 * sometimes after setRememberedDay with a NotifiedDayFile, then check how many sends happened and
 * what they held.
 */
#include "memo_folder_here.h"
#include "desktop_notifier.h"
#include "notice_text.h"
#include "todays_memo_notice.h"

#include "file_bytes.h"
#include "scratch_folder.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace mbp;

namespace {

// Keeps what would have gone to the notification server.
class RecordingNotifier : public Notifier {
public:
    // One recorded call, with the three arguments in the order send received them.
    struct Sent {
        QString summary, body, action;
    };
    void send(const QString &summary, const QString &body, const QString &actionLabel) override
    {
        // Appends on every call, so sent.size() counts the sends and the indexes follow call
        // order.
        sent.append({summary, body, actionLabel});
    }
    // Emits the base class's actionInvoked signal, as if the user had clicked the notification's
    // action button.
    void userChoosesTheAction() { Q_EMIT actionInvoked(); }
    QList<Sent> sent;
};

// A day memo as the calendar stores it, in code page 932; these texts are ASCII or given as
// bytes.
bool storeMemo(QDate day, const QByteArray &cp932Memo)
{
    // Month and day are not zero-padded, so 2026-12-13 gives " 2026年 12月 13日の予定.dat". The content
    // is the memo in double quotes followed by CRLF, the same layout as the raw bytes in
    // sentOnlyForAMemoWithText_data.
    return writeBytes(
        QStringLiteral(" %1年 %2月 %3日の予定.dat").arg(day.year()).arg(day.month()).arg(day.day()),
        '"' + cp932Memo + "\"\r\n");
}

} // namespace

class TestTodaysMemoNotice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void summary_data();
    void summary();
    void body_data();
    void body();
    void sentOnlyForAMemoWithText_data();
    void sentOnlyForAMemoWithText();
    void atMostOncePerDay();
    void actionOpensTheDayItWasSentFor();
    void rememberedDay_data();
    void rememberedDay();
    void onceADayPerFolderAcrossRestarts();

private:
    // Optional so that init can emplace a new ScratchFolder for each test function, which first
    // destroys the previous one.
    std::optional<ScratchFolder> scratch;
};

void TestTodaysMemoNotice::init()
{
    scratch.emplace();
    QVERIFY(scratch->isReady());
}

void TestTodaysMemoNotice::summary_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("summary");

    // clang-format off
    QTest::newRow("Sunday 13 December 2026") << QDate(2026, 12, 13) << "今日の予定 12月13日(日)";
    // Month and day have no leading zero, so 5 January becomes 1月5日.
    QTest::newRow("Monday 5 January 2026")   << QDate(2026, 1, 5)   << "今日の予定 1月5日(月)";
    QTest::newRow("leap day 2028, Tuesday")  << QDate(2028, 2, 29)  << "今日の予定 2月29日(火)";
    // clang-format on
}

void TestTodaysMemoNotice::summary()
{
    QFETCH(QDate, day);
    QFETCH(QString, summary);
    QCOMPARE(noticeSummary(day), summary);
}

void TestTodaysMemoNotice::body_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("body");

    // 200 characters is the most the body may hold, and the rows below test that limit.
    const QString twoHundred = QString(200, u'あ');
    // clang-format off
    QTest::newRow("one line")              << "歯医者 10時"             << "歯医者 10時";
    // Each line is trimmed, empty lines are dropped, and the remaining lines are joined with a
    // single newline.
    QTest::newRow("blank lines dropped")   << "\n 歯医者 \n\n  10時\n"   << "歯医者\n10時";
    QTest::newRow("only blanks")           << " \n \n"                  << "";
    QTest::newRow("200 characters whole")  << twoHundred                << twoHundred;
    // The ellipsis counts toward the 200, so 201 characters become 199 plus the ellipsis.
    QTest::newRow("201 cut to 200 with …") << twoHundred + u'い'       << QString(199, u'あ') + u'…';
    // Lines are kept in order up to the limit: 150 + newline + 48 + ellipsis = 200, and the last
    // line is never reached.
    QTest::newRow("later lines dropped")   << QString(150, u'a') + "\n" + QString(150, u'b') + "\nc"
                                           << QString(150, u'a') + "\n" + QString(48, u'b') + u'…';
    // Each emoji is a surrogate pair, so 198 + 4 = 202 units. A cut at 199 would split the first
    // pair, so both emoji give way to the ellipsis.
    QTest::newRow("no half emoji")         << QString(198, u'a') + "😀😀"
                                           << QString(198, u'a') + u'…';
    // clang-format on
}

void TestTodaysMemoNotice::body()
{
    QFETCH(QString, memo);
    QFETCH(QString, body);
    QCOMPARE(noticeBody(memo), body);
}

void TestTodaysMemoNotice::sentOnlyForAMemoWithText_data()
{
    // An empty array means that no file is written at all.
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<int>("sent");

    // clang-format off
    QTest::newRow("no memo file")     << QByteArray()           << 0;
    QTest::newRow("empty memo")       << QByteArray("\"\"\r\n") << 0;
    // The quoted text is only spaces and a CRLF, which trims to nothing, so nothing is sent.
    QTest::newRow("blank memo")       << QByteArray("\"  \r\n \"\r\n") << 0;
    QTest::newRow("memo with text")   << QByteArray("\"dentist\"\r\n") << 1;
    // clang-format on
}

void TestTodaysMemoNotice::sentOnlyForAMemoWithText()
{
    QFETCH(QByteArray, file);
    QFETCH(int, sent);
    const QDate today(2026, 12, 13);
    if (!file.isEmpty())
        MBP_REQUIRE(writeBytes(QStringLiteral(" 2026年 12月 13日の予定.dat"), file));
    RecordingNotifier notifier;
    TodaysMemoNotice notice(hereFolder(), &notifier);
    notice.offer(today);
    QCOMPARE(notifier.sent.size(), sent);
    if (sent) {
        QCOMPARE(notifier.sent[0].summary, "今日の予定 12月13日(日)");
        QCOMPARE(notifier.sent[0].body, "dentist");
        QCOMPARE(notifier.sent[0].action, "開く");
    }
}

void TestTodaysMemoNotice::atMostOncePerDay()
{
    const QDate sunday(2026, 12, 13), monday(2026, 12, 14), tuesday(2026, 12, 15);
    MBP_REQUIRE(storeMemo(sunday, "sunday"));
    MBP_REQUIRE(storeMemo(tuesday, "tuesday"));
    RecordingNotifier notifier;
    TodaysMemoNotice notice(hereFolder(), &notifier);
    notice.offer(sunday);
    // A second offer for the same day sends nothing, even though the memo is still there.
    notice.offer(sunday); // the day checked again, the calendar redrawn
    QCOMPARE(notifier.sent.size(), 1);
    // Monday has no memo, so nothing is sent. Tuesday is still sent once afterwards, so a day
    // without a memo does not block the next one.
    notice.offer(monday); // a day without a memo
    notice.offer(tuesday);
    notice.offer(tuesday);
    QCOMPARE(notifier.sent.size(), 2);
    QCOMPARE(notifier.sent[1].body, "tuesday");
}

void TestTodaysMemoNotice::actionOpensTheDayItWasSentFor()
{
    const QDate sunday(2026, 12, 13), monday(2026, 12, 14);
    MBP_REQUIRE(storeMemo(sunday, "sunday"));
    RecordingNotifier notifier;
    TodaysMemoNotice notice(hereFolder(), &notifier);
    QSignalSpy open(&notice, &TodaysMemoNotice::openRequested);
    notice.offer(sunday);
    // Past midnight, with no memo on Monday: Sunday's notification may still be on screen.
    notice.offer(monday);
    // This fires after Monday's offer, which sent nothing. The signal must still carry Sunday, the
    // day of the last notification actually sent.
    notifier.userChoosesTheAction();
    QCOMPARE(open.size(), 1);
    QCOMPARE(open[0][0].toDate(), sunday);
}

void TestTodaysMemoNotice::rememberedDay_data()
{
    // An invalid date means nothing is saved, so the state file does not exist.
    QTest::addColumn<QDate>("remembered"); // invalid: nothing remembered yet
    QTest::addColumn<int>("sent");

    // clang-format off
    QTest::newRow("nothing remembered")          << QDate()             << 1;
    QTest::newRow("told today by an earlier run") << QDate(2026, 12, 13) << 0;
    QTest::newRow("told yesterday")              << QDate(2026, 12, 12) << 1;
    // Only a remembered day equal to today suppresses the send. A later day, as after the clock
    // was set back, does not.
    QTest::newRow("clock set back a day")        << QDate(2026, 12, 14) << 1;
    // clang-format on
}

void TestTodaysMemoNotice::rememberedDay()
{
    QFETCH(QDate, remembered);
    QFETCH(int, sent);
    const QDate today(2026, 12, 13);
    storeMemo(today, "dentist");
    // The second argument is the calendar folder the remembered day belongs to. The last test
    // relies on this to keep folders apart in one state file.
    const NotifiedDayFile memory(scratch->filePath("state"), scratch->path());
    if (remembered.isValid())
        QVERIFY(memory.save(remembered));

    RecordingNotifier notifier;
    TodaysMemoNotice notice(hereFolder(), &notifier);
    notice.setRememberedDay(memory);
    notice.offer(today);
    QCOMPARE(notifier.sent.size(), sent);
    // Every row ends with today in the file, including the row that sent nothing.
    QCOMPARE(memory.load(), today);
}

void TestTodaysMemoNotice::onceADayPerFolderAcrossRestarts()
{
    const QDate sunday(2026, 12, 13), monday(2026, 12, 14);
    const QString state = scratch->filePath("state");
    // Relative to the current directory, so "other" is made inside the scratch folder.
    QVERIFY(QDir().mkdir("other"));
    storeMemo(sunday, "here");
    storeMemo(monday, "here");
    QVERIFY(QDir::setCurrent("other"));
    storeMemo(sunday, "there");
    QVERIFY(QDir::setCurrent(scratch->path()));

    RecordingNotifier notifier;
    // Each run is a notice of its own with nothing in memory but the state folder.
    const auto run = [&](const QString &folder, QDate today) {
        const MemoFolder calendar(folder);
        TodaysMemoNotice notice(calendar, &notifier);
        notice.setRememberedDay(NotifiedDayFile(state, folder));
        notice.offer(today);
    };
    run(scratch->path(), sunday);
    run(scratch->path(), sunday);
    QCOMPARE(notifier.sent.size(), 1);
    // The same state file still lets a different folder be told about the same Sunday, because the
    // day is kept per folder.
    run(scratch->filePath("other"), sunday); // another calendar folder is told on its own
    QCOMPARE(notifier.sent.size(), 2);
    QCOMPARE(notifier.sent[1].body, "there");
    // A new day in the first folder is told once more, and the repeat run that follows sends
    // nothing.
    run(scratch->path(), monday);
    run(scratch->path(), monday);
    QCOMPARE(notifier.sent.size(), 3);
    QCOMPARE(notifier.sent[2].body, "here");
    // Nothing of it among the memos.
    QCOMPARE(QDir().entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{" 2026年 12月 13日の予定.dat", " 2026年 12月 14日の予定.dat", "other",
                          "state"}));
    QCOMPARE(QDir("other").entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{" 2026年 12月 13日の予定.dat"});
}

QTEST_GUILESS_MAIN(TestTodaysMemoNotice)
#include "tst_todays_memo_notice.moc"
