#pragma once

#include <QDate>

namespace mbp {

// Instants are Julian days in Universal Time (UT1, close enough to the civil clock's UTC).
using JulianDayUt = double;

// The years whose new moons and solar terms are computed: where libnova's VSOP87 and
// ELP 2000-82B agree with a second implementation (PyEphem) to well under a minute and the
// difference between dynamical and universal time is known or well predicted.
inline constexpr int FirstAlmanacYear = 1900;
inline constexpr int LastAlmanacYear = 2100;

// The calendar date in Japan Standard Time (UTC+9) of an instant.
QDate japanDate(JulianDayUt instant);

// New moon number n, counted from the one of 6 January 2000 (n = 0); the moon and the sun
// then stand at the same apparent ecliptic longitude.
JulianDayUt newMoon(int n);

// The number of the last new moon whose mean instant is at or before instant; the true new
// moon of that number lies within about 15 hours of it.
int newMoonNumberNear(JulianDayUt instant);

// When the sun reaches the apparent ecliptic longitude degrees (a multiple of 15 or any
// other) in year y, counting from about the first of January.
JulianDayUt sunReaches(double degrees, int y);

} // namespace mbp
