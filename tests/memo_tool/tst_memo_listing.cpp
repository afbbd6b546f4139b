#include "memo_listing.h"
#include "memo_overview.h"

#include <QTest>

using namespace mbp;

class TestMemoListing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entry_data();
    void entry();
    void todoEntryStandsWhereTheDateWould();
    void firstLine_data();
    void firstLine();
    void search_data();
    void search();
};

void TestMemoListing::entry_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("listed");

    // The memo starts in column 16 (the weekday's kanji takes two columns on a terminal), and
    // so does every later line of it.
    // clang-format off
    QTest::newRow("one line")         << QDate(2026, 12, 24) << "歯医者 10時"
                                      << "2026-12-24 (木) 歯医者 10時\n";
    // A line's own leading spaces follow the 16-column indent, so "  資料" starts with 18 spaces.
    QTest::newRow("lines indented")   << QDate(2026, 12, 13) << "会議\n  資料\n持ち物"
                                      << "2026-12-13 (日) 会議\n"
                                         "                  資料\n"
                                         "                持ち物\n";
    // An empty line stays empty, with no indent.
    QTest::newRow("empty line stays") << QDate(2026, 1, 5)  << "a\n\nb"
                                      << "2026-01-05 (月) a\n\n                b\n";
    // Years below 1000 are padded to four digits.
    QTest::newRow("year 100")         << QDate(100, 1, 1)   << "x"
                                      << "0100-01-01 (金) x\n";
    // clang-format on
}

void TestMemoListing::entry()
{
    QFETCH(QDate, day);
    QFETCH(QString, memo);
    QFETCH(QString, listed);
    // Only the date and the text are set, and the two other ArchivedMemo fields are left empty.
    QCOMPARE(listEntry(ArchivedMemo{day, memo, {}, {}}), listed);
}

void TestMemoListing::todoEntryStandsWhereTheDateWould()
{
    QCOMPARE(todoEntry(ArchivedMemo{{}, "牛乳\nパン", {}, {}}),
             "ToDo            牛乳\n                パン\n");
}

void TestMemoListing::firstLine_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("line");

    // clang-format off
    QTest::newRow("first line")          << "歯医者\n10時"   << "歯医者";
    // Lines holding only spaces are skipped, and the line found is trimmed at both ends.
    QTest::newRow("blank lines skipped") << "\n  \n 会議 \nx" << "会議";
    // A memo of only blanks gives an empty line.
    QTest::newRow("only blanks")         << " \n "          << "";
    // clang-format on
}

void TestMemoListing::firstLine()
{
    QFETCH(QString, memo);
    QFETCH(QString, line);
    QCOMPARE(mbp::firstLineOf(memo), line);
}

void TestMemoListing::search_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("found");

    // clang-format off
    QTest::newRow("one word")                << "明日は歯医者"       << QStringList{"歯医者"}         << true;
    QTest::newRow("word missing")            << "明日は歯医者"       << QStringList{"眼科"}           << false;
    // One word not found fails the whole search.
    QTest::newRow("every word needed")       << "歯医者 10時"        << QStringList{"歯医者", "11時"} << false;
    QTest::newRow("every word found")        << "歯医者\n10時"       << QStringList{"10時", "歯医者"} << true;
    QTest::newRow("half-width katakana")     << "カタカナ"           << QStringList{"ｶﾀｶﾅ"}           << true;
    QTest::newRow("voiced half-width")       << "ガス代"             << QStringList{"ｶﾞｽ"}            << true;
    QTest::newRow("full-width latin")        << "meeting"            << QStringList{"ＭＥＥＴＩＮＧ"} << true;
    QTest::newRow("full-width in the memo")  << "Ｚｏｏｍ会議"       << QStringList{"zoom"}           << true;
    QTest::newRow("case ignored")            << "Dentist"            << QStringList{"dENTIST"}        << true;
    QTest::newRow("full-width digits")       << "１０時"             << QStringList{"10"}             << true;
    // Folding covers width and case only; hiragana does not match katakana.
    QTest::newRow("hiragana is not katakana")<< "かたかな"           << QStringList{"カタカナ"}       << false;
    // clang-format on

    // Code page 932 keeps each pair under one code: the input method's 〜 (U+301C) is stored
    // as 81 60 and read back as ～ (U+FF5E). Whichever was typed finds whichever is stored.
    const QList<std::pair<QString, QString>> storedAlike = {
        {"\u301C", "\uFF5E"}, {"\u2016", "\u2225"}, {"\u2212", "\uFF0D"}, {"\u2014", "\u2015"},
        {"\u00A2", "\uFFE0"}, {"\u00A3", "\uFFE1"}, {"\u00AC", "\uFFE2"},
    };
    // Each pair gives two rows: one searches with the first form in a memo holding the second, and
    // one searches for the second form in a memo holding the first. Rows are named by both code
    // points, in four-digit uppercase hex.
    for (const auto &[one, other] : storedAlike) {
        const QString pair = QStringLiteral("U+%1/U+%2")
                                 .arg(one[0].unicode(), 4, 16, QChar(u'0'))
                                 .arg(other[0].unicode(), 4, 16, QChar(u'0'))
                                 .toUpper();
        QTest::addRow("%s typed as the first", qPrintable(pair))
            << "会議 10時" + other + "12時" << QStringList{"10時" + one + "12時"} << true;
        QTest::addRow("%s typed as the second", qPrintable(pair))
            << "会議 10時" + one + "12時" << QStringList{other} << true;
    }
    // The folding reaches only the listed pairs, not every dash-like character.
    QTest::newRow("a folded pair is not any dash")
        << "10時〜12時" << QStringList{"10時ー12時"} << false;
}

void TestMemoListing::search()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, words);
    QFETCH(bool, found);
    // The result depends only on the memo and the word list.
    QCOMPARE(holdsEveryWord(memo, words), found);
}

QTEST_GUILESS_MAIN(TestMemoListing)
#include "tst_memo_listing.moc"
