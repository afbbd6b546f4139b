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
control=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/debian/control

# The packages that a field of debian/control names (in any of its paragraphs): the first of
# each set of alternatives, without versions or architectures; substitution variables such as
# ${shlibs:Depends} stand for no package of their own.
control_packages() {
    awk -v field="$1" '
        tolower($0) ~ "^" tolower(field) ":" { named = 1; sub(/^[^:]*:/, ""); print; next }
        named && /^[ \t]/ { print; next }
        { named = 0 }' "$control" |
        tr ',' '\n' | sed -e 's/|.*//' -e 's/[[(<].*//' -e 's/[[:space:]]//g' |
        grep -v -e '^$' -e '^\$' || true
}

# debian/control is the one list: its Build-Depends for building and its Depends for running.
# debhelper-compat is only the package build's (--package installs debhelper); g++ is
# build-essential's, which Build-Depends never names.
mapfile -t build_depends < <(control_packages Build-Depends | grep -vx debhelper-compat)
mapfile -t depends < <(control_packages Depends)
packages=(g++ "${build_depends[@]}" "${depends[@]}")

for option in "$@"; do
    case "$option" in
    --tests)
        packages+=(xvfb xauth x11-utils openbox xdotool python3-xlib imagemagick
                   wmctrl desktop-file-utils appstream
                   # ctest -L desktop shows each manual page through man.
                   man-db
                   dbus-daemon at-spi2-core python3-pyatspi
                   # bench/startup.py measures peak memory with /usr/bin/time and ends the
                   # runs with pkill; with --callgrind it counts instructions under valgrind.
                   time procps valgrind
                   # tests/e2e/sync_test.py: two sync engines in a network namespace.
                   syncthing iproute2
                   # Today's memo as a notification goes to a real notification server, and
                   # the memo tool's iCalendar export is read back by an independent parser.
                   dunst python3-icalendar
                   # tests/e2e/input_method_test.py: Japanese through fcitx5 and mozc, on a
                   # session bus of its own, run as another user with setpriv (util-linux).
                   fcitx5 fcitx5-mozc fcitx5-frontend-qt6 dbus-daemon dbus-bin util-linux
                   # The almanac's new moons and solar terms are checked against PyEphem.
                   python3-ephem)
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
