#include "daily_memo.h"

#include "fonts.h"
#include "screen_fit.h"
#include "tooltip_line.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace mbp {

DailyMemo::DailyMemo(SaveAsker ask, QString folder, ReplaceAsker askReplace, MemoJournal journal,
                     TimerSource *timers)
    : MemoWindow(std::move(ask), QStringLiteral("Text1"), QRect(47, 50, 311, 170),
                 QRect(47, 224, 311, 40), QRect(47, 248, 311, 20), std::move(journal), timers),
      m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("DailyMemo"));
    setWindowTitle(QStringLiteral("Memo"));
    setGeometry(224, 189, 408, 269);
    openOnScreen(this);

    m_label1 = new QLabel(QStringLiteral("Label1"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setFont(designFont(QStringLiteral("ＭＳ Ｐゴシック"), 14.25));
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setGeometry(41, 12, 319, 36);
    addToolTipLine(m_label1, [this] { return m_almanac.text(m_day); });
    showVersionsAt(QRect(47, 222, 311, 26), Qt::Horizontal, std::move(askReplace));
}

bool DailyMemo::loadDay(int y, int m, int d)
{
    if (m_file && !saveAsking())
        return false;
    m_file.emplace(y, m, d, m_folder);
    m_day = QDate(y, m, d);
    m_label1->setText(m_file->title());
    // The heading keeps the stored title; the weekday and the era come with it on request.
    const QString date = dateWithEra(m_eras, QDate(y, m, d));
    m_label1->setToolTip(date);
    m_label1->setAccessibleDescription(date);
    showLoaded(m_file->load());
    return true;
}

SaveOutcome DailyMemo::saveMemo(const QString &memo, const SaveConsent &consent)
{
    if (!m_file)
        return std::nullopt; // never showed a day: nothing to save
    return m_file->save(memo, consent);
}

} // namespace mbp
