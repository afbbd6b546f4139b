#pragma once

#include "memo_folder.h"
#include "notified_day_file.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <optional>

namespace mbp {

class Notifier;

// Today's memo as a desktop notification: offered when the calendar has started and when the
// day turns, shown when the memo holds text, at most once a day. With a remembered day, also
// at most once a day across restarts of the calendar.
class TodaysMemoNotice : public QObject {
    Q_OBJECT
public:
    // Today's memo of folder, which outlives the notice.
    TodaysMemoNotice(const MemoFolder &folder, Notifier *notifier, QObject *parent = nullptr);

    // Where the day last told is remembered; without it, only this run remembers.
    void setRememberedDay(const NotifiedDayFile &file) { m_remembered = file; }
    // Reads today's memo and sends it, unless today's was offered already.
    void offer(QDate today);

Q_SIGNALS:
    // The user asked, through the notification, to see the memo of day.
    void openRequested(QDate day);

private:
    Notifier *m_notifier;
    const MemoFolder &m_folder;
    QDate m_offered; // the last day offered
    QDate m_sent;    // the day of the notification last sent
    std::optional<NotifiedDayFile> m_remembered;
};

} // namespace mbp
