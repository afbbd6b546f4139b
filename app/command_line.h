#pragma once

#include <optional>

namespace mbp {

// Answers --help (-h) and --version (-v) on standard output, and refuses an unknown option or
// argument with the usage on standard error, all before any window system is needed. Returns
// the exit code when the program is to end here, nothing when it is to open the calendar. Qt's
// own options (-platform xcb, -display :1, -style fusion, ...) are left for QApplication.
std::optional<int> answerCommandLine(int argc, char *argv[]);

} // namespace mbp
