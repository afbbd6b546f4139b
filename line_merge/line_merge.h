#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace mbp {

// One change to a text: `removed` characters from `position` on give way to `inserted`.
struct TextEdit {
    qsizetype position;
    qsizetype removed;
    QString inserted;
    friend bool operator==(const TextEdit &, const TextEdit &) = default;
};

// What taking a version into a memo changes in the memo.
struct TakeIn {
    QList<TextEdit> edits; // in the memo's order, none overlapping another
    int conflicts = 0;     // places where both changed the same lines; marked in the text
};

// The lines that mark where the memo and the version changed the same lines differently: the
// memo's lines follow the first, the version's the second, and the third ends the place.
QString conflictStartLine();
QString conflictVersionLine();
QString conflictEndLine();

// Brings into memo the lines of version that memo lacks, each at its place, and never a line
// both already have; nothing of the memo is removed. With base, the text both grew from (what
// was loaded before they went apart), lines that only the version changed are taken as the
// version has them, and lines that both changed are kept from both sides between the
// conflict lines. Without it, every line of the version that the memo lacks is added after
// the memo's lines around it. CR LF and LF breaks are alike; added lines take the memo's.
TakeIn takeInLines(const QString &memo, const QString &version,
                   const std::optional<QString> &base = std::nullopt);

// text with edits made, the last first.
QString applyEdits(QString text, const QList<TextEdit> &edits);

} // namespace mbp
