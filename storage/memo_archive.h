#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include "memo_folder.h"

#include <optional>

namespace mbp {

// Every memo of a calendar's folder at once, for reading outside the calendar: listing,
// searching, export. Nothing is written, created or locked.

struct ArchivedMemo {
    QDate day;          // the memo's day; invalid for the to-do memo
    QString memo;       // the whole memo, with "\n" line breaks
    QString fileName;   // where it is stored: its name in the folder
    QDateTime modified; // when the file was last written, in UTC
};

// A file that did not come out whole: it could not be read, or some of its bytes were not
// code page 932 (those come out as U+FFFD).
struct UnreadMemo {
    QString fileName;
    QString reason;
};

struct MemoArchive {
    QList<ArchivedMemo> days;         // in date order; memos of blanks only are left out
    std::optional<ArchivedMemo> todo; // when asked for and it holds more than blanks
    QDate todoLastClosed;             // the day the to-do window was last closed, if stored
    QList<UnreadMemo> unread;
    // Files that were read but hold more than their memo: fields after it (a memo file holding
    // "x","extra"), which a reader does not show and must mention.
    QList<UnreadMemo> partlyShown;
};

// The day memos of folder from `from` to `to`, both included (an invalid date leaves that end
// open), and the to-do memo when withTodo.
MemoArchive readMemoArchive(const MemoFolder &folder, QDate from, QDate to, bool withTodo);

} // namespace mbp
