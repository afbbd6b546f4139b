/*
 * Tests how takeInLines folds a version's lines into a memo and how applyEdits applies the
 * resulting TextEdit list back onto that memo. Each data row gives the inputs and the expected
 * merged text; the test takes the version in, applies the edits to the memo, and compares. Two-way
 * rows pass no base and must report zero conflicts. Three-way rows pass a base and give a conflict
 * count. The last test checks that the edits are ascending pure insertions placed in the memo's
 * own offsets.
 */
#include "line_merge.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// How a place both sides changed reads in the memo afterwards.
QString bothKept(const QString &mine, const QString &theirs)
{
    // The block has no line break at either end, so rows put "\n" around it themselves. For
    // example, base "a\nb\nc", memo "a\nB1\nc" and version "a\nB2\nc" must give "a\n" + block +
    // "\nc" with one conflict.
    return u"▼ 食い違い：このメモ\n"_s + mine + u"\n▼ 食い違い：取り込んだ版\n"_s + theirs +
           u"\n▲ 食い違いここまで"_s;
}

} // namespace

class TestLineMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoWay_data();
    void twoWay();
    void threeWay_data();
    void threeWay();
    void editsLeaveTheMemosOwnTextInPlace();
};

// With no base, nothing is ever removed. Lines found only in the memo stay, and lines found only
// in the version are inserted. A place changed on both sides keeps the memo's line first, then the
// version's, as in row "same line changed on both sides" giving "a\nB1\nB2\nc".
void TestLineMerge::twoWay_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("merged");
    // clang-format off
    QTest::newRow("appended in the version")          << u"a\nb"_s          << u"a\nb\nc"_s            << u"a\nb\nc"_s;
    QTest::newRow("appended in the memo")             << u"a\nb\nc"_s       << u"a\nb"_s               << u"a\nb\nc"_s;
    QTest::newRow("appended on both sides")           << u"a\nmine"_s       << u"a\ntheirs"_s          << u"a\nmine\ntheirs"_s;
    QTest::newRow("inserted in the middle")           << u"a\nb\nc"_s       << u"a\nx\nb\nc"_s         << u"a\nx\nb\nc"_s;
    QTest::newRow("inserted at the start")            << u"a\nb"_s          << u"x\na\nb"_s            << u"x\na\nb"_s;
    QTest::newRow("middle there, end here")           << u"a\nb\nmine"_s    << u"a\nx\nb"_s            << u"a\nx\nb\nmine"_s;
    QTest::newRow("same line changed on both sides")  << u"a\nB1\nc"_s      << u"a\nB2\nc"_s           << u"a\nB1\nB2\nc"_s;
    QTest::newRow("identical to the memo")            << u"a\nb"_s          << u"a\nb"_s               << u"a\nb"_s;
    // Line endings are not part of a line's text, so a CR LF copy of the memo changes nothing.
    QTest::newRow("identical, but CR LF")             << u"a\nb"_s          << u"a\r\nb\r\n"_s         << u"a\nb"_s;
    // The memo decides whether a break ends the text: "a\nb\n" stays with its last break, and "a"
    // + "a\nb\n" gives "a\nb" without one.
    QTest::newRow("identical, without the last break") << u"a\nb\n"_s       << u"a\nb"_s               << u"a\nb\n"_s;
    QTest::newRow("empty memo")                       << u""_s              << u"a\nb\n"_s             << u"a\nb\n"_s;
    QTest::newRow("empty version")                    << u"a"_s             << u""_s                   << u"a"_s;
    QTest::newRow("CR LF version, LF memo")           << u"a\nb"_s          << u"a\r\nx\r\nb\r\n"_s    << u"a\nx\nb"_s;
    // Inserted lines take the memo's line ending: the new "c" gets CR LF, and so does the break
    // added after the old last line.
    QTest::newRow("LF version, CR LF memo")           << u"a\r\nb\r\n"_s    << u"a\nb\nc"_s            << u"a\r\nb\r\nc\r\n"_s;
    QTest::newRow("memo ending in a break")           << u"a\n"_s           << u"a\nb"_s               << u"a\nb\n"_s;
    QTest::newRow("both ending in a break")           << u"a\n"_s           << u"a\nb\n"_s             << u"a\nb\n"_s;
    QTest::newRow("memo without a last break")        << u"a"_s             << u"a\nb\n"_s             << u"a\nb"_s;
    // A line the version has moved already exists in the memo, so it is matched and not inserted a
    // second time.
    QTest::newRow("a line moved is not doubled")      << u"x\na\nb"_s       << u"a\nb\nx"_s            << u"x\na\nb"_s;
    QTest::newRow("blank lines stay paragraphs")      << u"a\n\nb"_s        << u"a\n\nb\n\nc"_s        << u"a\n\nb\n\nc"_s;
    QTest::newRow("Japanese lines")                   << u"買い物\n歯医者"_s << u"買い物\n銀行\n歯医者"_s << u"買い物\n銀行\n歯医者"_s;
    // clang-format on
}

void TestLineMerge::twoWay()
{
    QFETCH(QString, memo);
    QFETCH(QString, version);
    QFETCH(QString, merged);
    const TakeIn taken = takeInLines(memo, version);
    QCOMPARE(applyEdits(memo, taken.edits), merged);
    // A two-way take-in reports no conflict in any row, even where both sides changed one line.
    QCOMPARE(taken.conflicts, 0);
    // Taking the same version in again finds nothing the memo lacks.
    QCOMPARE(takeInLines(merged, version).edits, QList<TextEdit>());
}

// With a base, a line the version removed is kept in the memo, and a line the memo removed stays
// removed. Where only one side changed a place, that change wins. Where both changed it
// differently, the marked block holds both sides.
void TestLineMerge::threeWay_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<int>("conflicts");
    // clang-format off
    QTest::newRow("appended on both sides")           << u"a"_s       << u"a\nmine"_s        << u"a\ntheirs"_s       << u"a\nmine\ntheirs"_s << 0;
    QTest::newRow("both appended one same line")      << u"a"_s       << u"a\nx\nmine"_s     << u"a\nx\ntheirs"_s    << u"a\nx\nmine\ntheirs"_s << 0;
    QTest::newRow("inserted in the middle")           << u"a\nb"_s    << u"a\nb\nmine"_s     << u"a\nx\nb"_s         << u"a\nx\nb\nmine"_s << 0;
    QTest::newRow("same line changed on both sides")  << u"a\nb\nc"_s << u"a\nB1\nc"_s       << u"a\nB2\nc"_s        << u"a\n"_s + bothKept(u"B1"_s, u"B2"_s) + u"\nc"_s << 1;
    QTest::newRow("last line changed on both sides")  << u"a\nb\n"_s  << u"a\nB1\n"_s        << u"a\nB2\n"_s         << u"a\n"_s + bothKept(u"B1"_s, u"B2"_s) + u"\n"_s << 1;
    QTest::newRow("two places changed on both sides") << u"a\nb\nc\nd\ne"_s << u"a\nB1\nc\nD1\ne"_s << u"a\nB2\nc\nD2\ne"_s
                                                      << u"a\n"_s + bothKept(u"B1"_s, u"B2"_s) + u"\nc\n"_s + bothKept(u"D1"_s, u"D2"_s) + u"\ne"_s << 2;
    QTest::newRow("changed alike on both sides")      << u"a\nb"_s    << u"a\nB"_s           << u"a\nB"_s            << u"a\nB"_s << 0;
    QTest::newRow("changed in the version only")      << u"a\nb\nc"_s << u"a\nb\nc\nmine"_s  << u"a\nB\nc"_s         << u"a\nB\nc\nmine"_s << 0;
    QTest::newRow("changed in the memo only")         << u"a\nb\nc"_s << u"a\nB\nc"_s        << u"a\nb\nc\ntheirs"_s << u"a\nB\nc\ntheirs"_s << 0;
    QTest::newRow("removed in the version: kept")     << u"a\nb\nc"_s << u"a\nb\nc"_s        << u"a\nc"_s            << u"a\nb\nc"_s << 0;
    QTest::newRow("removed in the memo: stays so")    << u"a\nb\nc"_s << u"a\nc"_s           << u"a\nb\nc"_s         << u"a\nc"_s << 0;
    QTest::newRow("memo changed what version removed") << u"a\nb\nc"_s << u"a\nB\nc"_s       << u"a\nc"_s            << u"a\nB\nc"_s << 0;
    // The memo removed "b" and the version changed it, so the memo's half of the block is empty
    // and the two header lines sit next to each other.
    QTest::newRow("version changed what memo removed") << u"a\nb\nc"_s << u"a\nc"_s          << u"a\nB\nc"_s         << u"a\n▼ 食い違い：このメモ\n▼ 食い違い：取り込んだ版\nB\n▲ 食い違いここまで\nc"_s << 1;
    QTest::newRow("identical to the memo")            << u"a"_s       << u"a\nb"_s           << u"a\nb"_s            << u"a\nb"_s << 0;
    QTest::newRow("empty memo, empty base")           << u""_s        << u""_s               << u"a\nb"_s            << u"a\nb"_s << 0;
    QTest::newRow("CR LF version")                    << u"a\nb"_s    << u"a\nb\nmine"_s     << u"a\r\nx\r\nb\r\n"_s << u"a\nx\nb\nmine"_s << 0;
    QTest::newRow("memo ending in a break")           << u"a\n"_s     << u"a\n"_s            << u"a\nb"_s            << u"a\nb\n"_s << 0;
    // clang-format on
}

void TestLineMerge::threeWay()
{
    QFETCH(QString, base);
    QFETCH(QString, memo);
    QFETCH(QString, version);
    QFETCH(QString, merged);
    QFETCH(int, conflicts);
    // Passing the base as the third argument turns on the three-way rules and the conflict count.
    const TakeIn taken = takeInLines(memo, version, base);
    QCOMPARE(applyEdits(memo, taken.edits), merged);
    QCOMPARE(taken.conflicts, conflicts);
}

// A take-in changes only where lines come in: text before, between and after the edits is
// the memo's own, so the cursor and undo in the memo box stay where the person left them.
void TestLineMerge::editsLeaveTheMemosOwnTextInPlace()
{
    const QString memo = u"one\ntwo\nthree\nfour\n"_s;
    const TakeIn taken = takeInLines(memo, u"one\nnew A\ntwo\nthree\nnew B\nfour\nnew C\n"_s);
    QCOMPARE(taken.edits.size(), 3);
    // Each position is checked against the one before it, so the edits must come in ascending
    // order. Every edit must also remove nothing.
    qsizetype after = 0;
    for (const TextEdit &edit : taken.edits) {
        QVERIFY(edit.position >= after);
        QCOMPARE(edit.removed, 0);
        after = edit.position;
    }
    // Positions are compared with offsets in the original memo, so each edit is placed in the
    // memo's own coordinates and not shifted by the insertions ahead of it.
    QCOMPARE(taken.edits.at(0).position, memo.indexOf(u"two"_s));
    QCOMPARE(taken.edits.at(1).position, memo.indexOf(u"four"_s));
    // The memo ends in a break, so the last insertion lands at memo.size(), just after "four\n".
    QCOMPARE(taken.edits.at(2).position, memo.size());
}

QTEST_GUILESS_MAIN(TestLineMerge)
#include "tst_line_merge.moc"
