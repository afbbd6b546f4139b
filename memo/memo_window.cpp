#include "memo_window.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

namespace mbp {

MemoWindow::MemoWindow(SaveAsker ask, const QString &designText, const QRect &geometry)
    : m_ask(std::move(ask))
{
    // Not owned by the calendar: each memo window lives until it is closed, and is then gone.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text1 = new QPlainTextEdit(designText, this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->setGeometry(geometry);
    m_text1->setFocus();
}

void MemoWindow::showStoredMemo(QString stored)
{
    m_text1->setPlainText(stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString MemoWindow::storedMemo() const
{
    // Line breaks are stored as CR LF, as the memo files have always held them.
    return m_text1->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

bool MemoWindow::save(const QString &fileName, const QList<RecordItem> &items)
{
    return saveOrAsk(this, fileName, items, m_loadedUnreadable, m_ask);
}

void MemoWindow::closeEvent(QCloseEvent *event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

} // namespace mbp
