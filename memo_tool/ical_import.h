#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mbp {

// What an iCalendar file holds for the memos, read by libical.
struct IcalendarMemos {
    struct Day {
        QDate day;
        QString memo; // "\n" line breaks
    };
    QList<Day> days; // in date order; what one day holds from several components is one memo
    // The tasks without a date, as the to-do memo; lastClosed from X-MOSSBIRCHPAD-LAST-CLOSED
    // when the file is this program's own export.
    std::optional<QString> todo;
    QDate todoLastClosed;
    QStringList warnings;   // what was left out, and why
    bool isCalendar = true; // false when the bytes hold no whole VCALENDAR
};

// Every VEVENT, VTODO and VJOURNAL of ics as the text of its day: its SUMMARY, and its
// DESCRIPTION on the lines after (the DESCRIPTION alone when it begins with the SUMMARY, as
// this program's export writes them). An event with a time keeps it in front ("10:00-11:30 ").
// A component outside `from`..`to` (an invalid date leaves that end open) is left out. A
// repeating component is expanded within from..to, and only there: without both ends only its
// first day is taken, with a warning.
IcalendarMemos memosOfIcalendar(const QByteArray &ics, QDate from, QDate to);

} // namespace mbp
