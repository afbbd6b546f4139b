#pragma once

#include "memo_archive.h"

#include <QString>
#include <QStringList>

namespace mbp {

// A memo as the terminal shows it: "2026-12-24 (木) " and the memo's first line, every later
// line indented to stand under the first. Ends with a line break.
QString listEntry(const ArchivedMemo &memo);

// The to-do memo in the same form, "ToDo" in place of the date.
QString todoEntry(const ArchivedMemo &memo);

// Whether memo holds every one of words, ignoring case and full or half width: both sides are
// compared in Unicode NFKC, case-folded, so "ｶﾀｶﾅ" finds "カタカナ" and "ＡＢＣ" finds "abc";
// the characters that code page 932 stores under one code (〜 and ～, − and －, ...) count as
// one, so a memo is found by what was typed, whichever of them the file gives back.
bool holdsEveryWord(const QString &memo, const QStringList &words);

} // namespace mbp
