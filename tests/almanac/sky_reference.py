#!/usr/bin/python3
"""Writes the new moons and the sun's 15-degree steps from 1900 to 2100 as PyEphem computes
them, an astronomy implementation apart from the calendar's, for tst_sky_events to compare.

    sky_reference.py OUTPUT

Each line is an event and its instant in UTC, to the second:
    new_moon 2027-02-06T15:56:33
    sun 315 2026-02-03T20:01:50
"""
import sys

import ephem

FIRST_YEAR, LAST_YEAR = 1900, 2100


def apparent_sun_longitude(when):
    # The apparent place of date, turned to the ecliptic of date: nutation and aberration in.
    sun = ephem.Sun(when)
    equatorial = ephem.Equatorial(sun.ra, sun.dec, epoch=when)
    return float(ephem.Ecliptic(equatorial, epoch=when).lon)


def sun_reaches(degrees, near):
    target = ephem.degrees(str(degrees))

    def offset(when):
        return ephem.degrees(apparent_sun_longitude(when) - target).znorm

    return ephem.Date(ephem.newton(offset, near, near + 0.5))


def instant(when):
    year, month, day, hour, minute, second = ephem.Date(when + ephem.second / 2).tuple()
    return "%04d-%02d-%02dT%02d:%02d:%02d" % (year, month, day, hour, minute, int(second))


def main(output):
    start = ephem.Date("%d/1/1" % FIRST_YEAR)
    end = ephem.Date("%d/1/1" % (LAST_YEAR + 1))
    lines = []
    moon = ephem.next_new_moon(start)
    while moon < end:
        lines.append("new_moon %s" % instant(moon))
        moon = ephem.next_new_moon(moon + 1)
    # The sun moves a little under a degree a day: a first guess within a day of each step.
    for year in range(FIRST_YEAR, LAST_YEAR + 1):
        for step in range(24):
            degrees = (285 + 15 * step) % 360  # 小寒 in early January first
            guess = ephem.Date("%d/1/5" % year) + step * 365.2422 / 24
            guess -= ((apparent_sun_longitude(guess) - degrees + 180) % 360 - 180) / 0.9856
            lines.append("sun %d %s" % (degrees, instant(sun_reaches(degrees, guess))))
    with open(output, "w", encoding="ascii") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: sky_reference.py OUTPUT")
    main(sys.argv[1])
