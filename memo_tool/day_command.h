#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace mbp {

class Almanac;
class JapaneseEra;

// One day as a line for scripts: "2027-02-07 (日) 令和9年 旧暦1月1日 先勝", then the solar
// term and the holiday's name where the day has them. Outside the almanac's years the 旧暦
// and the term are left out; before Meiji the era too.
QString dayLine(QDate date, JapaneseEra &eras, Almanac &almanac);

// `mossbirchpad-memos day [YYYY-MM-DD]`: prints the line of the day given, or of today.
// Returns the exit status: 0, 1 when standard output cannot be written, 2 for a wrong
// command line.
int dayCommand(const QStringList &arguments, QDate today);

} // namespace mbp
