#include "line_diff.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace mbp;

namespace {

// The diff as the viewer's reader would spell it: "  " in both, "- " only in the memo,
// "+ " only in the version.
QString spelled(const QList<DiffLine> &lines)
{
    QStringList out;
    for (const DiffLine &line : lines) {
        const QString sign = line.origin == DiffLine::Origin::Both       ? u"  "_s
                             : line.origin == DiffLine::Origin::OnlyMemo ? u"- "_s
                                                                         : u"+ "_s;
        out.append(sign + line.text);
    }
    return out.join(u'|');
}

} // namespace

class TestLineDiff : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionAgainstMemo_data();
    void versionAgainstMemo();
    void longMemoWithOneChangeIsQuick();
    void longTextsWithNothingInCommonAreQuick();
};

void TestLineDiff::versionAgainstMemo_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("diff");
    // clang-format off
    QTest::newRow("identical")                 << u"a\nb"_s      << u"a\nb"_s         << u"  a|  b"_s;
    QTest::newRow("identical, CR LF and LF")   << u"a\nb\n"_s    << u"a\r\nb\r\n"_s   << u"  a|  b"_s;
    QTest::newRow("appended in the version")   << u"a"_s         << u"a\nb"_s         << u"  a|+ b"_s;
    QTest::newRow("appended in the memo")      << u"a\nb"_s      << u"a"_s            << u"  a|- b"_s;
    QTest::newRow("line changed: memo's first") << u"a\nx\nc"_s  << u"a\ny\nc"_s      << u"  a|- x|+ y|  c"_s;
    QTest::newRow("inserted in the middle")    << u"a\nc"_s      << u"a\nb\nc"_s      << u"  a|+ b|  c"_s;
    QTest::newRow("empty memo")                << u""_s          << u"a\nb"_s         << u"+ a|+ b"_s;
    QTest::newRow("empty version")             << u"a"_s         << u""_s             << u"- a"_s;
    QTest::newRow("a blank line added")        << u"a\nb"_s      << u"a\n\nb"_s       << u"  a|+ |  b"_s;
    // clang-format on
}

void TestLineDiff::versionAgainstMemo()
{
    QFETCH(QString, memo);
    QFETCH(QString, version);
    QFETCH(QString, diff);
    QCOMPARE(spelled(diffLines(memo, version)), diff);
}

// A memo of the largest size the program stores, against a version that differs in one line
// in its middle, is set side by side at once rather than line against every line.
void TestLineDiff::longMemoWithOneChangeIsQuick()
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines.append(u"行 %1"_s.arg(i % 7)); // many repeated lines, the hard case for a diff
    const QString memo = lines.join(u'\n');
    lines[50000] = u"changed"_s;
    QElapsedTimer timer;
    timer.start();
    const QList<DiffLine> diff = diffLines(memo, lines.join(u'\n'));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(diff.size(), 100001);
    QCOMPARE(diff.at(50000).origin, DiffLine::Origin::OnlyMemo);
    QCOMPARE(diff.at(50001).text, u"changed"_s);
}

// Two long texts that share no line are shown one after the other at once.
void TestLineDiff::longTextsWithNothingInCommonAreQuick()
{
    QStringList memo;
    QStringList version;
    for (int i = 0; i < 100000; ++i) {
        memo.append(u"memo %1"_s.arg(i));
        version.append(u"version %1"_s.arg(i));
    }
    QElapsedTimer timer;
    timer.start();
    const QList<DiffLine> diff = diffLines(memo.join(u'\n'), version.join(u'\n'));
    // Line against line this takes a quarter of a minute; a busy machine stays well under.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(diff.size(), 200000);
    QCOMPARE(diff.first().origin, DiffLine::Origin::OnlyMemo);
    QCOMPARE(diff.last().origin, DiffLine::Origin::OnlyVersion);
}

QTEST_GUILESS_MAIN(TestLineDiff)
#include "tst_line_diff.moc"
