#include "daily_memo.h"

#include "displayed_month.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>

namespace mbp {

QString memoTitle(int y, int m, int d)
{
    return blankLed(y) + QStringLiteral("年") + blankLed(m) + QStringLiteral("月") + blankLed(d) +
           QStringLiteral("日の予定");
}

DailyMemo::DailyMemo(SaveAsker ask) : m_ask(std::move(ask))
{
    setObjectName(QStringLiteral("DailyMemo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Memo"));
    setGeometry(224, 189, 408, 269);

    m_label1 = new QLabel(QStringLiteral("Label1"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    QFont heading(QStringLiteral("ＭＳ Ｐゴシック"));
    heading.setPointSizeF(14.25);
    m_label1->setFont(heading);
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setGeometry(41, 12, 319, 36);

    m_text1 = new QPlainTextEdit(QStringLiteral("Text1"), this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setGeometry(47, 50, 311, 170);
    m_text1->setFocus();
}

void DailyMemo::loadDay(int y, int m, int d)
{
    m_label1->setText(memoTitle(y, m, d));
    QString memo;
    const ReadResult read =
        RecordFile::readRecord(m_label1->text() + QStringLiteral(".dat"), {&memo});
    m_loadedUnreadable = !read.decodedCleanly;
    m_text1->setPlainText(memo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

bool DailyMemo::Form_Unload()
{
    // Line breaks are stored as CR LF, as the memo files have always held them.
    const QString memo = m_text1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    return saveOrAsk(this, m_label1->text() + QStringLiteral(".dat"), {RecordItem(memo)},
                     m_loadedUnreadable, m_ask);
}

void DailyMemo::closeEvent(QCloseEvent *event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

} // namespace mbp
