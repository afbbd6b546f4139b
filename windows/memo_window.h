#pragma once

#include "save_question.h"

#include <QWidget>

class QPlainTextEdit;

namespace mbp {

// What the memo windows share: the memo box, and a save on every closing that asks the user
// when the memo cannot be stored as it stands.
class MemoWindow : public QWidget {
    Q_OBJECT
Q_SIGNALS:
    // The memo was written to its file.
    void saved();

protected:
    // The memo box Text1, with its design text, at geometry in the client area.
    MemoWindow(SaveAsker ask, const QString &designText, const QRect &geometry);

    // One try at storing the memo, with what the user has allowed so far.
    using SaveAttempt = std::function<SaveOutcome(const SaveConsent &)>;
    // Tries, asking the user about each problem in turn. False when the user went back to
    // editing; true when the memo was saved or the user chose not to save it.
    bool saveAsking(const SaveAttempt &attempt);

    virtual bool Form_Unload() = 0;
    void closeEvent(QCloseEvent *event) override;

    QPlainTextEdit *m_text1;

private:
    SaveAsker m_ask;
};

} // namespace mbp
