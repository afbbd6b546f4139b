#pragma once

#include "memo_window.h"

#include <QDate>

#include <functional>

class QLineEdit;

namespace mbp {

// The one to-do memo, stored in "todo.dat" with the day it was last closed.
class Todo : public MemoWindow {
    Q_OBJECT
public:
    explicit Todo(std::function<QDate()> today, SaveAsker ask = askWithMessageBox);

    // Loads "todo.dat"; a missing or short file leaves the design contents.
    void Form_Load();

protected:
    bool Form_Unload() override;

private:
    std::function<QDate()> m_today;
    QLineEdit *m_text2;
};

} // namespace mbp
