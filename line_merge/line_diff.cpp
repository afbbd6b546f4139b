#include "line_diff.h"

#include "text_lines.h"

#include <QHash>

// dtl includes <iostream> for printing helpers this program never calls, and every file that
// includes <iostream> sets up the standard streams when the program starts: a third of a
// megabyte of the C++ library paged in before the calendar's first paint. Their declarations
// are all dtl needs (default arguments of those helpers), so the header is kept out.
#include <istream>
#include <ostream>
#ifndef _GLIBCXX_IOSTREAM
#define _GLIBCXX_IOSTREAM 1
namespace std {
extern istream cin;
extern ostream cout;
extern ostream cerr;
extern ostream clog;
} // namespace std
#endif
#include <dtl/dtl.hpp>

#include <vector>

namespace mbp {

namespace {

// dtl's time grows with the lines times the differences. The lines of one text missing from
// the other are at least that many differences; past the bound the texts are set one after
// the other rather than keep the window waiting for seconds.
bool tooFarApart(const std::vector<int> &a, const std::vector<int> &b, qsizetype distinct)
{
    constexpr double MostSteps = 3e8;
    std::vector<qsizetype> count(size_t(distinct), 0);
    for (const int line : a)
        ++count[size_t(line)];
    for (const int line : b)
        --count[size_t(line)];
    qsizetype missing = 0;
    for (const qsizetype c : count)
        missing += c > 0 ? c : -c;
    return double(a.size() + b.size()) * double(missing) > MostSteps;
}

} // namespace

QList<LineStep> alignLines(const QStringList &first, const QStringList &second)
{
    using Kind = LineStep::Kind;
    QList<LineStep> steps;
    // Versions of a memo mostly share long runs at both ends; only the middle is diffed.
    qsizetype head = 0;
    while (head < first.size() && head < second.size() && first.at(head) == second.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < first.size() - head && tail < second.size() - head &&
           first.at(first.size() - 1 - tail) == second.at(second.size() - 1 - tail))
        ++tail;
    for (qsizetype i = 0; i < head; ++i)
        steps.append({Kind::Common, i, i});

    // Lines compared as numbers: one number per distinct text.
    QHash<QString, int> numbers;
    auto numbered = [&numbers](const QStringList &lines, qsizetype from, qsizetype to) {
        std::vector<int> out;
        out.reserve(size_t(to - from));
        for (qsizetype i = from; i < to; ++i) {
            auto known = numbers.constFind(lines.at(i));
            if (known == numbers.constEnd())
                known = numbers.insert(lines.at(i), int(numbers.size()));
            out.push_back(*known);
        }
        return out;
    };
    const std::vector<int> a = numbered(first, head, first.size() - tail);
    const std::vector<int> b = numbered(second, head, second.size() - tail);
    if (a.empty() || b.empty() || tooFarApart(a, b, numbers.size())) {
        for (qsizetype i = 0; i < qsizetype(a.size()); ++i)
            steps.append({Kind::OnlyFirst, head + i, -1});
        for (qsizetype i = 0; i < qsizetype(b.size()); ++i)
            steps.append({Kind::OnlySecond, -1, head + i});
    } else {
        dtl::Diff<int> diff(a, b, true);
        diff.compose();
        for (const auto &[number, info] : diff.getSes().getSequence()) {
            Q_UNUSED(number);
            // dtl counts from 1.
            if (info.type == dtl::SES_COMMON)
                steps.append({Kind::Common, head + info.beforeIdx - 1, head + info.afterIdx - 1});
            else if (info.type == dtl::SES_DELETE)
                steps.append({Kind::OnlyFirst, head + info.beforeIdx - 1, -1});
            else
                steps.append({Kind::OnlySecond, -1, head + info.afterIdx - 1});
        }
    }
    for (qsizetype i = tail; i > 0; --i)
        steps.append({Kind::Common, first.size() - i, second.size() - i});
    return steps;
}

QList<DiffLine> diffLines(const QString &memo, const QString &version)
{
    const QStringList memoLines = splitLines(memo).lines;
    const QStringList versionLines = splitLines(version).lines;
    QList<DiffLine> lines;
    for (const LineStep &step : alignLines(memoLines, versionLines)) {
        switch (step.kind) {
        case LineStep::Kind::Common:
            lines.append({DiffLine::Origin::Both, memoLines.at(step.first)});
            break;
        case LineStep::Kind::OnlyFirst:
            lines.append({DiffLine::Origin::OnlyMemo, memoLines.at(step.first)});
            break;
        case LineStep::Kind::OnlySecond:
            lines.append({DiffLine::Origin::OnlyVersion, versionLines.at(step.second)});
            break;
        }
    }
    return lines;
}

} // namespace mbp
