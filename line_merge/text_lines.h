#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mbp {

// A text cut into lines, with where each line lies in it. Line breaks are CR LF or LF; a
// break at the very end closes the last line and starts no new one, so "a\n" is one line and
// "" none.
struct TextLines {
    QStringList lines;       // without their breaks
    QList<qsizetype> starts; // where each line begins in the text
    QList<qsizetype> ends;   // where each line's text ends, before its break
    qsizetype size = 0;      // the text's length
    bool endsWithBreak = false;
    QString lineBreak = QStringLiteral("\n"); // CR LF when the text's first break is one
};

TextLines splitLines(const QString &text);

// Whether a line holds nothing but blanks.
bool isBlankLine(QStringView line);

} // namespace mbp
