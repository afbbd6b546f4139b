#pragma once

#include "memo_save.h"

#include <QDate>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace mbp {

// The one to-do memo, stored in "todo.dat" with the day it was last closed.
class Todo : public QWidget {
    Q_OBJECT
public:
    explicit Todo(std::function<QDate()> today, SaveAsker ask = askWithMessageBox);

    // Loads "todo.dat"; a missing or short file leaves the design contents.
    void Form_Load();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool Form_Unload();

    std::function<QDate()> m_today;
    SaveAsker m_ask;
    QLineEdit *m_text2;
    QPlainTextEdit *m_text1;
    bool m_loadedUnreadable = false;
};

} // namespace mbp
