#!/usr/bin/env bash
# Checks the built Debian package the way a user meets it: installs it with apt-get, starts the
# calendar with its desktop entry's Exec line on an X server of its own (Xvfb), checks that the
# installed program shows its window and runs in its data directory, then removes and purges the
# package and checks that nothing of it is left under /usr.
#
#   scripts/package-check.sh [DEB]      default: the one build-pkg/mossbirchpad_*.deb
#
# Needs root (or sudo without a password) for apt-get; reads no standard input. If the package
# was installed before, it is not afterwards: the check ends by removing it.
set -euo pipefail
exec </dev/null

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pkg=mossbirchpad
app_id=io.github.mossbirchpad.mossbirchpad
timeout=30 # seconds for each thing awaited; generous, since other work may share the machine

fail() {
    echo "package-check: FAILED: $*" >&2
    exit 1
}
say() { echo "package-check: $*"; }

if [[ $# -ge 1 ]]; then
    deb=$1
else
    debs=("$src"/build-pkg/${pkg}_*.deb)
    [[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] ||
        fail "expected exactly one build-pkg/${pkg}_*.deb (run scripts/package.sh)"
    deb=${debs[0]}
fi
[[ -f $deb ]] || fail "no such package: $deb"

root=()
[[ $(id -u) -ne 0 ]] && root=(sudo -n)
export DEBIAN_FRONTEND=noninteractive

status() { dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true; }
installed() { [[ $(status) == 'install ok installed' ]]; }
# Installed, or removed with its configuration kept: anything but gone.
known() { local s; s=$(status); [[ -n $s && $s != *not-installed ]]; }

work=$(mktemp -d)
chmod 755 "$work" # apt reads the package as its own unprivileged user
xvfb_pid=
program_pid=
we_installed=
cleanup() {
    local pid
    for pid in $program_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    done
    if [[ -n $we_installed ]] && known; then
        "${root[@]}" apt-get purge -y -qq "$pkg" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Polls "$@" until it succeeds; fails after $timeout seconds, naming what it waited for.
wait_for() {
    local what=$1 deadline=$((SECONDS + timeout))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out after ${timeout} s waiting for $what"
        sleep 0.1
    done
}

# A process that has ended but is not yet reaped still answers kill -0; its state is Z.
running() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $state && $state != Z ]]
}

if installed; then
    say "$pkg $(dpkg-query -W -f='${Version}' "$pkg") is installed; it is replaced now and removed at the end"
fi

# --- install ---------------------------------------------------------------------------------
# Anything named after the package that is under /usr now; what a maintainer script made is in
# no file list, so this is how it is found afterwards.
named() { find /usr -xdev -name "*${pkg}*" 2>/dev/null | sort; }
named >"$work/named-before"
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
we_installed=yes
"${root[@]}" apt-get install -y -qq --no-install-recommends "$work/$(basename "$deb")" \
    >"$work/apt-install.log" 2>&1 || { cat "$work/apt-install.log" >&2; fail "apt-get install"; }
installed || fail "$pkg is not installed after apt-get install"
version=$(dpkg-query -W -f='${Version}' "$pkg")
say "installed $pkg $version"
dpkg-query -L "$pkg" >"$work/files"

for f in /usr/bin/mossbirchpad /usr/bin/mossbirchpad-launch /usr/share/applications/$app_id.desktop \
    /usr/share/doc/$pkg/copyright /usr/share/doc/$pkg/changelog.gz \
    /usr/share/man/man1/mossbirchpad.1.gz /usr/share/man/man1/mossbirchpad-launch.1.gz; do
    [[ -f $f ]] || fail "the package did not install $f"
done
[[ $(zcat /usr/share/doc/$pkg/changelog.gz | sed -n 1p) == "$pkg ($version) "* ]] ||
    fail "the installed changelog does not start with $version"
man_out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 mossbirchpad 2>&1 >/dev/null) ||
    fail "man mossbirchpad"
[[ -z $man_out ]] || fail "man mossbirchpad: $man_out"

# The package's binary carries Debian's hardening and no compiler comment. (Each readelf is read
# whole first: grep -q would stop reading early, and pipefail would count that as a failure.)
bin=/usr/bin/mossbirchpad
dynamic=$(readelf -W -d "$bin")
headers=$(readelf -W -l "$bin")
symbols=$(readelf -W --dyn-syms "$bin")
sections=$(readelf -W -S "$bin")
grep -q 'BIND_NOW' <<<"$dynamic" || fail "$bin is not linked with -z now"
grep -q 'GNU_RELRO' <<<"$headers" || fail "$bin is not linked with -z relro"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "$bin is not built with the stack protector"
! grep -q ' \.comment ' <<<"$sections" || fail "$bin has a .comment section"

# --- start it as the menu does ---------------------------------------------------------------
desktop=/usr/share/applications/$app_id.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
[[ -n $exec_line ]] || fail "$desktop has no Exec line"
# Field codes (%f, %u, ...) would stand for files or URLs the menu passes; none are passed here.
exec_line=$(sed -E 's/ ?%[fFuUdDnNickvm]//g; s/%%/%/g' <<<"$exec_line")

home=$work/home
runtime=$work/runtime
mkdir -p "$home"
mkdir -m 700 "$runtime"
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
wait_for "Xvfb to name its display" test -s "$work/display"
display=:$(head -n 1 "$work/display")

# A login session's environment, nothing of this shell's: the program found on PATH is the
# package's, and XDG_DATA_HOME is unset so the launcher picks the default under HOME.
(cd "$home" && exec env -i PATH=/usr/bin:/bin HOME="$home" USER="$(id -un)" LC_ALL=C.UTF-8 \
    DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" sh -c "exec $exec_line") \
    >"$work/program.log" 2>&1 &
program_pid=$!
say "started '$exec_line' from $desktop on display $display"

data=$home/.local/share/$pkg
window=
has_window() {
    running "$program_pid" || { cat "$work/program.log" >&2; fail "the program ended by itself"; }
    window=$(DISPLAY=$display xdotool search --onlyvisible --pid "$program_pid" 2>/dev/null | head -n 1)
    [[ -n $window ]]
}
wait_for "a window of the calendar" has_window
[[ $(readlink "/proc/$program_pid/exe") == /usr/bin/mossbirchpad ]] ||
    fail "the desktop entry started $(readlink "/proc/$program_pid/exe"), not /usr/bin/mossbirchpad"
[[ -d $data ]] || fail "the launcher did not create $data"
[[ $(readlink "/proc/$program_pid/cwd") == "$data" ]] ||
    fail "the calendar runs in $(readlink "/proc/$program_pid/cwd"), not in $data"
geometry=$(DISPLAY=$display xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[[ $geometry == 95x84 ]] || fail "the calendar window is $geometry, not 95x84"
say "window $window ($geometry) shown; the calendar runs in $data"

kill -TERM "$program_pid"
stopped() { ! running "$program_pid"; }
wait_for "the calendar to end on SIGTERM" stopped
wait "$program_pid" 2>/dev/null || true
program_pid=

# --- remove and purge ------------------------------------------------------------------------
"${root[@]}" apt-get remove -y -qq "$pkg" >"$work/apt-remove.log" 2>&1 ||
    { cat "$work/apt-remove.log" >&2; fail "apt-get remove"; }
! installed || fail "$pkg is still installed after apt-get remove"
# A package without configuration files is gone whole after remove; apt-get purge would not
# know it any more.
if known; then
    "${root[@]}" apt-get purge -y -qq "$pkg" >"$work/apt-purge.log" 2>&1 ||
        { cat "$work/apt-purge.log" >&2; fail "apt-get purge"; }
fi
! known || fail "dpkg still knows $pkg after purge"

# No file of the package is left, nor a directory that no other package owns.
left=()
while IFS= read -r path; do
    [[ $path == /usr/* ]] || continue
    if [[ -d $path && ! -L $path ]]; then
        dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
    elif [[ -e $path || -L $path ]]; then
        left+=("$path")
    fi
done <"$work/files"
while IFS= read -r path; do
    left+=("$path")
done < <(named | comm -13 "$work/named-before" -)
[[ ${#left[@]} -eq 0 ]] ||
    fail "left behind after purge: $(printf '%s\n' "${left[@]}" | sort -u | tr '\n' ' ')"
say "removed and purged; nothing of it is left under /usr"
say "passed"
