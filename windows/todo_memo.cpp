#include "todo_memo.h"

#include "blank_title.h"
#include "fonts.h"
#include "screen_fit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mbp {

Todo::Todo(Clock today, const MemoFolder &folder, SaveAsker ask, ReplaceAsker askReplace,
           MemoJournal journal, TimerSource *timers)
    : MemoWindow(std::move(ask), QString(), QRect(8, 96, 329, 169), QRect(182, 56, 162, 38),
                 QRect(8, 0, 329, 16), std::move(journal), timers),
      m_today(std::move(today)), m_file(folder)
{
    setObjectName(QStringLiteral("Todo"));
    keepTitleBarBlank(this); // no title, as designed
    setGeometry(671, 30, 347, 275);
    openOnScreen(this);

    auto *label1 = new QLabel(QStringLiteral("Memo"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFont(designFont(QStringLiteral("ＭＳ Ｐゴシック"), 20.25));
    label1->setGeometry(138, 16, 70, 30);
    fitToText(label1);

    auto *label2 = new QLabel(QStringLiteral("Date of last entry"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(8, 48, 105, 25);
    // Its text begins at its top, as the design's labels draw it: centred, it would run under
    // the date field that overlaps the label's lower part.
    label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fitToText(label2);

    m_text2 = new QLineEdit(QStringLiteral("2005/7/12"), this);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setGeometry(8, 64, 169, 25);

    // Beside the date field, one above the other: the row is too narrow for both.
    showVersionsAt(QRect(185, 52, 155, 42), Qt::Vertical, std::move(askReplace));

    setTabOrder(m_text1, m_text2);
    m_text1->setFocus();
}

void Todo::Form_Load()
{
    // Both fields change only after a whole read, so a short file keeps the design contents.
    const std::optional<TodoFile::Contents> stored = m_file.load();
    if (stored)
        m_text2->setText(stored->lastEntry);
    if (stored || m_file.loadError() != FileError::None || m_file.isReadOnly())
        showLoaded(stored ? stored->memo : QString());
    else
        takeUpLoaded();
}

SaveOutcome Todo::saveMemo(const QString &memo, const SaveConsent &consent)
{
    // The stored date is the day of the last save; what was typed into the date field is
    // only shown, never saved.
    return m_file.save(m_today(), memo, consent);
}

} // namespace mbp
