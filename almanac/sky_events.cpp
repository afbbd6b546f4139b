#include "sky_events.h"

#include <libnova/dynamical_time.h>
#include <libnova/lunar.h>
#include <libnova/nutation.h>
#include <libnova/solar.h>

#include <cmath>

namespace mbp {

namespace {

constexpr double SecondsPerDay = 86400;
constexpr double JapanOffsetDays = 9.0 / 24;

// Mean new moon and mean motions (Meeus, Astronomical Algorithms, ch. 49 and 25).
constexpr double FirstMeanNewMoon = 2451550.09766; // 6 January 2000, in dynamical time
constexpr double SynodicMonth = 29.530588861;
constexpr double SunDegreesPerDay = 0.98564736;
constexpr double MoonFromSunDegreesPerDay = 360 / SynodicMonth;
// The sun's mean longitude at noon on 1 January 2000 and the tropical year.
constexpr double SunLongitudeAtJ2000 = 280.46646;
constexpr double J2000 = 2451545.0;
constexpr double TropicalYear = 365.242189;

// Below this in libnova's units, the terms of ELP 2000-82B it leaves out move the moon by
// at most 3 arcseconds, some 6 seconds of time at a new moon, and the sum costs a fortieth.
constexpr double MoonPrecision = 1e-6;

// Seconds by which dynamical time runs ahead of universal time. libnova's table holds the
// observed values up to 2005; after that it extrapolates a minute too far by 2026, so the
// predictions of Espenak and Meeus (NASA's Five Millennium Canon of Solar Eclipses) take over.
double deltaT(JulianDayUt instant)
{
    const double y = 2000 + (instant - J2000) / 365.2425;
    if (y < 2005)
        return ln_get_dynamical_time_diff(instant);
    if (y < 2050) {
        const double t = y - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (y - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - y);
}

double dynamical(JulianDayUt instant)
{
    return instant + deltaT(instant) / SecondsPerDay;
}

constexpr double Radians = M_PI / 180;
constexpr double Arcseconds = 1.0 / 3600;

// libnova gives the places of both bodies on the ecliptic and equinox of J2000; an almanac
// counts on those of the day. Rigorous precession of ecliptic coordinates from J2000 (Meeus,
// Astronomical Algorithms, 21.5 and 21.7); the moon's latitude makes a few arcseconds of it.
double longitudeOfDate(const ln_lnlat_posn &j2000, double jde)
{
    const double t = (jde - J2000) / 36525;
    const double eta = (47.0029 * t - 0.03302 * t * t + 0.000060 * t * t * t) * Arcseconds;
    const double pi = 174.876384 + (-869.8089 * t + 0.03536 * t * t) * Arcseconds;
    const double p = (5029.0966 * t + 1.11113 * t * t - 0.000006 * t * t * t) * Arcseconds;
    const double fromNode = (pi - j2000.lng) * Radians;
    const double beta = j2000.lat * Radians;
    const double a = std::cos(eta * Radians) * std::cos(beta) * std::sin(fromNode) -
                     std::sin(eta * Radians) * std::sin(beta);
    const double b = std::cos(beta) * std::cos(fromNode);
    return p + pi - std::atan2(a, b) / Radians;
}

// The sun's apparent longitude: geometric, then aberration (Meeus 25.10) and nutation.
double sunLongitude(JulianDayUt instant)
{
    const double jde = dynamical(instant);
    ln_helio_posn geometric;
    ln_get_solar_geom_coords(jde, &geometric);
    ln_nutation nutation;
    ln_get_nutation(jde, &nutation);
    const ln_lnlat_posn place{geometric.L, geometric.B};
    return longitudeOfDate(place, jde) + nutation.longitude - 20.4898 * Arcseconds / geometric.R;
}

// The moon's longitude from the sun's, both apparent. Nutation moves both alike.
double moonFromSun(JulianDayUt instant)
{
    const double jde = dynamical(instant);
    ln_lnlat_posn moon;
    ln_get_lunar_ecl_coords(jde, &moon, MoonPrecision);
    ln_helio_posn sun;
    ln_get_solar_geom_coords(jde, &sun);
    const ln_lnlat_posn sunPlace{sun.L, sun.B};
    return longitudeOfDate(moon, jde) - longitudeOfDate(sunPlace, jde) +
           20.4898 * Arcseconds / sun.R;
}

// The signed angle from b to a, in (-180, 180].
double degreesFrom(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// Newton's steps with a fixed mean rate: the true rate differs from it by a few per cent for
// the sun and a fifth for the moon, so each step gains one or two digits.
template <typename Offset> JulianDayUt solve(JulianDayUt guess, double degreesPerDay, Offset offset)
{
    constexpr double Tolerance = 1e-7; // degrees: well under a second for either body
    JulianDayUt t = guess;
    for (int step = 0; step < 20; ++step) {
        const double off = offset(t);
        t -= off / degreesPerDay;
        if (std::fabs(off) < Tolerance)
            break;
    }
    return t;
}

} // namespace

QDate japanDate(JulianDayUt instant)
{
    return QDate::fromJulianDay(qint64(std::floor(instant + 0.5 + JapanOffsetDays)));
}

int newMoonNumberNear(JulianDayUt instant)
{
    return int(std::floor((instant - FirstMeanNewMoon) / SynodicMonth));
}

JulianDayUt newMoon(int n)
{
    const JulianDayUt mean = FirstMeanNewMoon + n * SynodicMonth;
    return solve(mean, MoonFromSunDegreesPerDay,
                 [](JulianDayUt t) { return std::remainder(moonFromSun(t), 360.0); });
}

JulianDayUt sunReaches(double degrees, int y)
{
    // The mean sun's day, placed within the year that starts at about 1 January.
    const double yearStart = J2000 + (y - 2000) * TropicalYear - 0.5;
    const double sinceJ2000 = std::fmod(degrees - SunLongitudeAtJ2000 + 720.0, 360.0);
    const JulianDayUt guess = yearStart + sinceJ2000 / SunDegreesPerDay;
    return solve(guess, SunDegreesPerDay,
                 [degrees](JulianDayUt t) { return degreesFrom(sunLongitude(t), degrees); });
}

} // namespace mbp
