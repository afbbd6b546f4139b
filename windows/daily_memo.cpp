/*
 * Shows and saves one day's memo on top of MemoWindow. loadDay saves the day shown before, swaps
 * in that day's DailyMemoFile, fills the heading and its era tooltip, loads the text through
 * showLoaded and rebuilds the other-years menu. The memoFile and saveMemo overrides both go to the
 * current file, and give nothing while no day has been loaded.
 */
#include "daily_memo.h"

#include "fonts.h"
#include "memo_overview.h"
#include "screen_fit.h"
#include "tooltip_line.h"

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace mbp {

DailyMemo::DailyMemo(const MemoFolder &folder, SaveAsker ask, ReplaceAsker askReplace,
                     MemoJournal journal, TimerSource *timers)
    : MemoWindow(std::move(ask), QStringLiteral("Text1"), QRect(47, 50, 311, 170),
                 QRect(47, 224, 311, 40), QRect(47, 248, 311, 20), std::move(journal), timers),
      m_folder(folder)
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

    m_otherYears = new QToolButton(this);
    m_otherYears->setObjectName(QStringLiteral("otherYears"));
    m_otherYears->setText(QStringLiteral("他の年"));
    m_otherYears->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Y));
    m_otherYears->setPopupMode(QToolButton::InstantPopup);
    m_otherYears->setMenu(new QMenu(m_otherYears));
    m_otherYears->setGeometry(362, 50, 42, 36);
    // Stays hidden until listOtherYears finds at least one other year.
    m_otherYears->hide();
}

void DailyMemo::listOtherYears(int y, int m, int d)
{
    QMenu *menu = m_otherYears->menu();
    // Rebuilt for every day shown: the previous day's actions go, along with their connections.
    menu->clear();
    const QList<OtherYearMemo> years = sameDayInOtherYears(y, m, d, m_folder);
    for (const OtherYearMemo &other : years) {
        // A 31-character first line becomes its first 29 characters plus "…", 30 in all; one of 30
        // or fewer stays whole.
        const QString line =
            other.firstLine.size() > 30 ? other.firstLine.left(29) + u'…' : other.firstLine;
        QAction *open = menu->addAction(QStringLiteral("%1年　%2").arg(other.year).arg(line));
        connect(open, &QAction::triggered, this,
                [this, year = other.year, m, d] { loadDay(year, m, d); });
    }
    const QString about = QStringLiteral("この日のほかの年のメモ %1 件 (Alt+Y)").arg(years.size());
    m_otherYears->setToolTip(about);
    m_otherYears->setAccessibleName(about);
    m_otherYears->setVisible(!years.isEmpty());
}

bool DailyMemo::loadDay(int y, int m, int d)
{
    // Only when a day is already shown: a false from saveAsking means the user went back to
    // editing, so the file, heading and menu are all left as they were.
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
    listOtherYears(y, m, d);
    return true;
}

SaveOutcome DailyMemo::saveMemo(const QString &memo, const SaveConsent &consent)
{
    // Covers a window that was closed before any loadDay.
    if (!m_file)
        return std::nullopt; // never showed a day: nothing to save
    return m_file->save(memo, consent);
}

} // namespace mbp
