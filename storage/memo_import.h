#pragma once

#include <QDate>
#include <QString>

#include "memo_folder.h"

namespace mbp {

// Memos brought in from elsewhere (an iCalendar file) into a calendar's folder, stored just as
// the calendar stores them. Nothing stored is ever replaced: where the file already holds
// another text, the imported memo is kept beside it as a version (STEM.conflict.dat), which the
// memo window offers.
struct ImportedMemo {
    enum class Outcome {
        Written,       // the memo file was made
        AlreadyThere,  // the memo file, or one of its versions, already holds just this
        KeptAsVersion, // the memo file holds another text; fileName is the version made
        Failed,        // nothing was written; error says why
    };
    Outcome outcome = Outcome::Failed;
    QString fileName;    // the file written, or the memo file
    QString unencodable; // characters code page 932 cannot store, written as "?"
    QString error;
};

// memo ("\n" line breaks) as the memo of day in folder.
ImportedMemo importDayMemo(const MemoFolder &folder, QDate day, const QString &memo);

// memo as the to-do memo of folder, last closed on lastClosed.
ImportedMemo importTodoMemo(const MemoFolder &folder, QDate lastClosed, const QString &memo);

} // namespace mbp
