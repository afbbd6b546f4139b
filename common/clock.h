#pragma once

#include <QDate>

#include <functional>

namespace mbp {

// Where the program learns today's date. Everything that needs "today" is handed one, so tests
// can fix the day or move it past midnight.
using Clock = std::function<QDate()>;

} // namespace mbp
