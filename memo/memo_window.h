#pragma once

#include "memo_save.h"

#include <QWidget>

class QPlainTextEdit;

namespace mbp {

// What the memo windows share: a memo box whose line breaks are stored as CR LF, and a save on
// every closing that asks the user when the memo cannot be stored as it stands.
class MemoWindow : public QWidget {
    Q_OBJECT
protected:
    // The memo box Text1, with its design text, at geometry in the client area.
    MemoWindow(SaveAsker ask, const QString &designText, const QRect &geometry);

    // Remembers whether the file just read held bytes that could not be decoded: writing over
    // it must not destroy them unasked.
    void noteRead(const ReadResult &read) { m_loadedUnreadable = !read.decodedCleanly; }
    // Shows a memo as it was read from its file.
    void showStoredMemo(QString stored);
    // The memo box's whole text as it is stored.
    QString storedMemo() const;
    // Writes items to fileName; false when the user chose to go back to editing.
    bool save(const QString &fileName, const QList<RecordItem> &items);

    virtual bool Form_Unload() = 0;
    void closeEvent(QCloseEvent *event) override;

    QPlainTextEdit *m_text1;

private:
    SaveAsker m_ask;
    bool m_loadedUnreadable = false;
};

} // namespace mbp
