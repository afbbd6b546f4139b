/*
 * Cuts a text at each LF into lines. For each line it notes the start and the end before any CR,
 * and it records whether the text ends on a break. The first break seen decides the break that
 * added lines take.
 */
#include "text_lines.h"

namespace mbp {

TextLines splitLines(const QString &text)
{
    TextLines split;
    split.size = text.size();
    bool breakSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf(u'\n', start);
        const qsizetype breakAt = newline < 0 ? text.size() : newline;
        // A CR counts only just before an LF. "a\r\nb" gives "a" at 0..1 and "b" from 3, with
        // endsWithBreak left false.
        const bool crlf = newline > start && text.at(newline - 1) == u'\r';
        const qsizetype end = crlf ? breakAt - 1 : breakAt;
        if (newline >= 0 && !breakSeen) {
            breakSeen = true;
            if (crlf)
                split.lineBreak = QStringLiteral("\r\n");
        }
        split.lines.append(text.mid(start, end - start));
        split.starts.append(start);
        split.ends.append(end);
        if (newline < 0)
            break;
        start = newline + 1;
        // This is set again after every break, so it stays true only when the last break ends the
        // text.
        split.endsWithBreak = start == text.size();
    }
    return split;
}

bool isBlankLine(QStringView line)
{
    return line.trimmed().isEmpty();
}

} // namespace mbp
