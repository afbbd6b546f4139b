#!/usr/bin/env bash
# Installs, from Debian 12's packages, whatever the build, the program and the tests need and
# this machine lacks. Runs as root, or through sudo otherwise.
#
#   scripts/install-deps.sh [--tests] [--package] [--fuzz]
#
# Without an option: what building and running the program needs. Each option adds:
#   --tests    the tests and the start-up benchmark (scripts/test.sh, bench/startup.py)
#   --package  building the Debian package (scripts/package.sh)
#   --fuzz     the libFuzzer build (scripts/fuzz-record.sh)
set -euo pipefail

usage="usage: $0 [--tests] [--package] [--fuzz]"

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    # The line diff and merge of a memo's versions (header-only).
    libdtl-dev
    # The eras of the Japanese calendar, and the memo tool's iCalendar export.
    libicu-dev libical-dev
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation
)
for option in "$@"; do
    case "$option" in
    --tests)
        packages+=(xvfb xauth x11-utils openbox xdotool python3-xlib imagemagick
                   wmctrl desktop-file-utils appstream
                   dbus-daemon at-spi2-core python3-pyatspi
                   # bench/startup.py measures peak memory with /usr/bin/time and ends the
                   # runs with pkill.
                   time procps
                   # tests/e2e/sync_test.py: two sync engines in a network namespace.
                   syncthing iproute2
                   # Today's memo as a notification goes to a real notification server, and
                   # the memo tool's iCalendar export is read back by an independent parser.
                   dunst python3-icalendar)
        ;;
    --package)
        # dpkg-buildpackage builds the source and binary package from debian/ with
        # debhelper (needing no root: Rules-Requires-Root is no); lintian checks them,
        # reading the manual pages through man; autopkgtest runs debian/tests on this
        # machine, where a test starts the installed program on Xvfb and finds its window
        # with xdotool; dpkg-repack keeps a copy of a mossbirchpad installed before, to put
        # it back afterwards.
        packages+=(dpkg-dev debhelper file lintian man-db autopkgtest dpkg-repack
                   xvfb xauth xdotool)
        ;;
    --fuzz)
        # libFuzzer comes with clang's runtime libraries.
        packages+=(clang libclang-rt-14-dev)
        ;;
    -h | --help)
        echo "$usage"
        exit 0
        ;;
    *)
        echo "$0: unknown option '$option'" >&2
        echo "$usage" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
