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

bool MemoWindow::saveAsking(const SaveAttempt &attempt)
{
    SaveConsent consent;
    for (;;) {
        const SaveOutcome problem = attempt(consent);
        if (!problem) {
            Q_EMIT saved();
            return true;
        }
        switch (m_ask(this, *problem)) {
        case SaveChoice::Discard:
            return true;
        case SaveChoice::SaveAnyway:
            if (problem->canSaveAnyway()) {
                consent.allow(problem->kind);
                continue;
            }
            [[fallthrough]];
        case SaveChoice::KeepEditing:
            return false;
        }
    }
}

void MemoWindow::closeEvent(QCloseEvent *event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

} // namespace mbp
