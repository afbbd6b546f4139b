#pragma once

#include "save_choice.h"
#include "save_problem.h"

#include <functional>

class QWidget;

namespace mbp {

class MemoFile;

// Asks the user about a save that did not go through; the program shows a message box, tests
// answer in its place.
using SaveAsker = std::function<SaveChoice(QWidget *window, const SaveProblem &problem)>;

// The question in plain words: what failed, and what saving anyway would do.
QString describe(const SaveProblem &problem);

// Why what a memo window shows is not in the memo file, and whether the journal keeps it: in
// a few words for the window's line of its own, and whole.
QString describeUnstoredBriefly(const SaveProblem &problem, bool journaled);
QString describeUnstored(const SaveProblem &problem, bool journaled);

// Shown in place of a memo whose file could not be read.
QString describeLoadFailure(const MemoFile &file);

SaveChoice askWithMessageBox(QWidget *window, const SaveProblem &problem);

} // namespace mbp
