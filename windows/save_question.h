#pragma once

#include "save_problem.h"

#include <functional>

class QWidget;

namespace mbp {

class MemoFile;

// What the user chose when a memo could not be saved as it stands.
enum class SaveChoice { KeepEditing, SaveAnyway, Discard };

// Asks the user about a save that did not go through; the program shows a message box, tests
// answer in its place.
using SaveAsker = std::function<SaveChoice(QWidget *window, const SaveProblem &problem)>;

// The question in plain words: what failed, and what saving anyway would do.
QString describe(const SaveProblem &problem);

// Shown in place of a memo whose file could not be read.
QString describeLoadFailure(const MemoFile &file);

SaveChoice askWithMessageBox(QWidget *window, const SaveProblem &problem);

} // namespace mbp
