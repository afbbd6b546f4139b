#pragma once

#include "memo_archive.h"

#include <QByteArray>
#include <QString>

namespace mbp {

// The memos as an iCalendar (RFC 5545) calendar, written by libical: one all-day VEVENT per
// day memo and a VTODO for the to-do memo, each with SUMMARY = the memo's first line and
// DESCRIPTION = the whole memo. folder names the calendar's folder; with the day it makes each
// UID, so exporting the same folder again gives every memo the UID it had, and a phone updates
// its copy instead of adding a second one.
QByteArray icalendarOf(const MemoArchive &archive, const QString &folder);

} // namespace mbp
