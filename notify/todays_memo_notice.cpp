#include "todays_memo_notice.h"

#include "daily_memo_file.h"
#include "desktop_notifier.h"
#include "notice_text.h"

namespace mbp {

TodaysMemoNotice::TodaysMemoNotice(const MemoFolder &folder, Notifier *notifier, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_folder(folder)
{
    connect(m_notifier, &Notifier::actionInvoked, this, [this] {
        if (m_sent.isValid())
            Q_EMIT openRequested(m_sent);
    });
}

void TodaysMemoNotice::offer(QDate today)
{
    if (!today.isValid() || today == m_offered)
        return;
    m_offered = today;
    // Told already by an earlier run today. A remembered day later than today (the clock
    // was set back) does not silence today.
    if (m_remembered && m_remembered->load() == today)
        return;
    DailyMemoFile file(today.year(), today.month(), today.day(), m_folder);
    const QString body = noticeBody(file.load());
    if (body.isEmpty())
        return;
    m_sent = today;
    m_notifier->send(noticeSummary(today), body, QStringLiteral("開く"));
    // A day that cannot be remembered only means a later start may tell it again.
    if (m_remembered)
        m_remembered->save(today);
}

} // namespace mbp
