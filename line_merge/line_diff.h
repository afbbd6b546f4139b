#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mbp {

// One step of a shortest edit script from the lines `first` to the lines `second`. Within a
// run of changes the lines only in `first` come before those only in `second`.
struct LineStep {
    enum class Kind { Common, OnlyFirst, OnlySecond };
    Kind kind;
    qsizetype first;  // index in `first`; -1 for OnlySecond
    qsizetype second; // index in `second`; -1 for OnlyFirst
};

QList<LineStep> alignLines(const QStringList &first, const QStringList &second);

// A version of a memo set against the memo, line by line, in the memo's order.
struct DiffLine {
    enum class Origin { Both, OnlyMemo, OnlyVersion };
    Origin origin;
    QString text;
};

// CR LF and LF breaks are alike; a break at the very end is no line of its own.
QList<DiffLine> diffLines(const QString &memo, const QString &version);

} // namespace mbp
