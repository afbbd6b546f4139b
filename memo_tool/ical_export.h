#pragma once

#include "memo_archive.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mbp {

struct IcalendarExport {
    QByteArray bytes;
    // The memo files that held control characters iCalendar text cannot carry (all but TAB
    // and the line break); they were left out of the export.
    QStringList controlCharactersLeftOut;
};

// The memos as an iCalendar (RFC 5545) calendar, written by libical: one all-day VEVENT per
// day memo and a VTODO for the to-do memo, each with SUMMARY = the memo's first line and
// DESCRIPTION = the whole memo; the to-do memo carries the day it was last closed as
// X-MOSSBIRCHPAD-LAST-CLOSED. A lone CR is a line break, as CR LF is. folder names the
// calendar's folder; with the day it makes each UID, so exporting the same folder again gives
// every memo the UID it had, and a phone updates its copy instead of adding a second one.
IcalendarExport icalendarOf(const MemoArchive &archive, const QString &folder);

// The memo as iCalendar text carries it: "\n" for every line break, no control character
// other than TAB. removed tells whether any was left out.
QString icalendarText(const QString &memo, bool *removed);

} // namespace mbp
