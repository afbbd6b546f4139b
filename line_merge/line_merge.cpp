#include "line_merge.h"

#include "line_diff.h"
#include "text_lines.h"

#include <QHash>

#include <algorithm>

namespace mbp {

namespace {

using Kind = LineStep::Kind;

// Memo lines [first, first + count) give way to lines; count 0 inserts before line first.
struct LineEdit {
    qsizetype first;
    qsizetype count;
    QStringList lines;
};

// The lines of version the memo lacks, each inserted after the memo lines it follows in the
// version. A line only in the version that the memo holds elsewhere (a line moved) is not
// added again; blank lines are always left where the version has them.
QList<LineEdit> twoWay(const QStringList &memo, const QStringList &version, qsizetype offset)
{
    const QList<LineStep> steps = alignLines(memo, version);
    QHash<QString, int> movedAway;
    for (const LineStep &step : steps)
        if (step.kind == Kind::OnlyFirst && !isBlankLine(memo.at(step.first)))
            ++movedAway[memo.at(step.first)];
    QList<LineEdit> edits;
    qsizetype memoAt = 0;
    for (const LineStep &step : steps) {
        if (step.kind != Kind::OnlySecond) {
            ++memoAt;
            continue;
        }
        const QString &line = version.at(step.second);
        if (auto moved = movedAway.find(line); moved != movedAway.end() && *moved > 0) {
            --*moved;
            continue;
        }
        if (edits.isEmpty() || edits.last().first != offset + memoAt)
            edits.append({offset + memoAt, 0, {}});
        edits.last().lines.append(line);
    }
    return edits;
}

QStringList slice(const QStringList &lines, qsizetype from, qsizetype to)
{
    return lines.mid(from, to - from);
}

// For each line of `first`, the line of `second` it stays as, or -1.
QList<qsizetype> keptAs(const QStringList &first, const QStringList &second)
{
    QList<qsizetype> kept(first.size(), -1);
    for (const LineStep &step : alignLines(first, second))
        if (step.kind == Kind::Common)
            kept[step.first] = step.second;
    return kept;
}

// diff3's way: base lines that both sides kept cut the three texts into places that changed
// on one side, on both alike, or on both differently.
QList<LineEdit> threeWay(const QStringList &base, const QStringList &memo,
                         const QStringList &version, int &conflicts)
{
    const QList<qsizetype> inMemo = keptAs(base, memo);
    const QList<qsizetype> inVersion = keptAs(base, version);
    QList<LineEdit> edits;
    qsizetype b0 = 0, m0 = 0, v0 = 0;
    for (qsizetype b = 0; b <= base.size(); ++b) {
        const bool end = b == base.size();
        if (!end && (inMemo.at(b) < 0 || inVersion.at(b) < 0))
            continue;
        const qsizetype m1 = end ? memo.size() : inMemo.at(b);
        const qsizetype v1 = end ? version.size() : inVersion.at(b);
        const QStringList was = slice(base, b0, b);
        const QStringList mine = slice(memo, m0, m1);
        const QStringList theirs = slice(version, v0, v1);
        if (theirs == was || theirs == mine) {
            // The version changed nothing here, or the same as the memo.
        } else if (mine == was) {
            // Only the version changed these lines. A removal is not taken in.
            if (!theirs.isEmpty())
                edits.append({m0, m1 - m0, theirs});
        } else if (was.isEmpty()) {
            // Both added lines here: the memo's first, then what the version adds to them.
            edits.append(twoWay(mine, theirs, m0));
        } else if (!theirs.isEmpty()) {
            ++conflicts;
            QStringList both{conflictStartLine()};
            both += mine;
            both.append(conflictVersionLine());
            both += theirs;
            both.append(conflictEndLine());
            edits.append({m0, m1 - m0, both});
        }
        b0 = b + 1;
        m0 = m1 + 1;
        v0 = v1 + 1;
    }
    return edits;
}

// The line edits as edits of the memo's characters.
TextEdit inText(const LineEdit &edit, const TextLines &memo, bool versionEndsWithBreak)
{
    const QString &br = memo.lineBreak;
    const qsizetype n = memo.lines.size();
    const QString joined = edit.lines.join(br);
    const qsizetype last = edit.first + edit.count;
    if (last < n)
        return {memo.starts.at(edit.first), memo.starts.at(last) - memo.starts.at(edit.first),
                joined + br};
    if (edit.count > 0) // up to the memo's end: its last break, if any, stays
        return {memo.starts.at(edit.first), memo.ends.at(n - 1) - memo.starts.at(edit.first),
                joined};
    if (n == 0)
        return {0, memo.size, versionEndsWithBreak ? joined + br : joined};
    if (memo.endsWithBreak)
        return {memo.size, 0, joined + br};
    return {memo.size, 0, br + joined};
}

} // namespace

QString conflictStartLine()
{
    return QStringLiteral("▼ 食い違い：このメモ");
}

QString conflictVersionLine()
{
    return QStringLiteral("▼ 食い違い：取り込んだ版");
}

QString conflictEndLine()
{
    return QStringLiteral("▲ 食い違いここまで");
}

TakeIn takeInLines(const QString &memo, const QString &version, const std::optional<QString> &base)
{
    const TextLines memoLines = splitLines(memo);
    const TextLines versionLines = splitLines(version);
    TakeIn result;
    const QList<LineEdit> edits = base ? threeWay(splitLines(*base).lines, memoLines.lines,
                                                  versionLines.lines, result.conflicts)
                                       : twoWay(memoLines.lines, versionLines.lines, 0);
    for (const LineEdit &edit : edits)
        result.edits.append(inText(edit, memoLines, versionLines.endsWithBreak));
    return result;
}

QString applyEdits(QString text, const QList<TextEdit> &edits)
{
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        text.replace(edit->position, edit->removed, edit->inserted);
    return text;
}

} // namespace mbp
