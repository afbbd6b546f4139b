#pragma once

#include "record_file.h"

#include <functional>

class QWidget;

namespace mbp {

// What the user chose when a memo could not be saved as it stands.
enum class SaveChoice { KeepEditing, SaveAnyway, Discard };

struct SaveProblem {
    QString message;    // plain words: what failed and why
    bool canSaveAnyway; // saving with characters replaced, or over an unreadable file
};

// Asks the user about a save that did not go through; the program shows a message box, tests
// answer in its place.
using SaveAsker = std::function<SaveChoice(QWidget *window, const SaveProblem &problem)>;

SaveChoice askWithMessageBox(QWidget *window, const SaveProblem &problem);

// Saves a memo window's record on closing. A save that works says nothing. When it cannot be
// saved as it stands the user is asked, so that no memo is lost unknowingly. Returns whether
// the window may close: false means the user went back to editing.
// replacesUnreadable: the file on disk held bytes that could not be decoded when it was loaded,
// so writing over it would destroy them.
bool saveOrAsk(QWidget *window, const QString &fileName, const QList<RecordItem> &items,
               bool replacesUnreadable, const SaveAsker &ask);

} // namespace mbp
