/*
 * A memo window for one day. loadDay titles it with the date and reads the file named after that
 * title into the memo. Form_Unload writes the stored memo back under the same name, so the label's
 * text serves as the file name both ways.
 */
#include "daily_memo.h"

#include "displayed_month.h"

#include <QLabel>

namespace mbp {

QString memoTitle(int y, int m, int d)
{
    return blankLed(y) + QStringLiteral("年") + blankLed(m) + QStringLiteral("月") + blankLed(d) +
           QStringLiteral("日の予定");
}

DailyMemo::DailyMemo(SaveAsker ask)
    : MemoWindow(std::move(ask), QStringLiteral("Text1"), QRect(47, 50, 311, 170))
{
    setObjectName(QStringLiteral("DailyMemo"));
    setWindowTitle(QStringLiteral("Memo"));
    setGeometry(224, 189, 408, 269);

    m_label1 = new QLabel(QStringLiteral("Label1"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont heading(QStringLiteral("ＭＳ Ｐゴシック"));
    heading.setPointSizeF(14.25);
    m_label1->setFont(heading);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setGeometry(41, 12, 319, 36);
}

void DailyMemo::loadDay(int y, int m, int d)
{
    m_label1->setText(memoTitle(y, m, d));
    QString memo;
    const ReadResult read =
        RecordFile::readRecord(m_label1->text() + QStringLiteral(".dat"), {&memo});
    noteRead(read);
    showStoredMemo(memo);
}

bool DailyMemo::Form_Unload()
{
    // The file name comes from the label, so the memo is saved under the day that loadDay last
    // set.
    return save(m_label1->text() + QStringLiteral(".dat"), {RecordItem(storedMemo())});
}

} // namespace mbp
