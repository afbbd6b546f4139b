#!/bin/bash
# scripts/run.sh, with stand-ins for what it calls (install-deps.sh, cmake, the installed
# launcher) that write down how they were called: with no display it stops at once and says
# what it needs; with one, it builds, installs into ~/.local, says where and starts the
# launcher from there.
#
#   run_script_test.sh RUN_SH
set -u
run_sh=$(readlink -f "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $name: $1"
    failures=$((failures + 1))
}

checkout=$scratch/checkout
home=$scratch/home
mkdir -p "$checkout/scripts" "$scratch/tools" "$home/.local/bin"
cp "$run_sh" "$checkout/scripts/run.sh"
stand_in() {
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$2" "$scratch" >"$1"
    chmod +x "$1"
}
stand_in "$checkout/scripts/install-deps.sh" install-deps
stand_in "$scratch/tools/cmake" cmake
stand_in "$home/.local/bin/mossbirchpad-launch" launch

# name | DISPLAY | WAYLAND_DISPLAY | ~/.local/bin on PATH | what it does
cases=(
    "no display|||no|refuses"
    "X11 display|:5||no|starts"
    "Wayland display only||wayland-0|no|starts"
    "commands already on PATH|:5||yes|starts"
)
for row in "${cases[@]}"; do
    IFS='|' read -r name display wayland on_path outcome <<<"$row"
    rm -f "$scratch/calls"
    path=$scratch/tools:/usr/bin:/bin
    [[ $on_path == yes ]] && path=$home/.local/bin:$path
    settings=(HOME="$home" PATH="$path")
    [[ -n $display ]] && settings+=(DISPLAY="$display")
    [[ -n $wayland ]] && settings+=(WAYLAND_DISPLAY="$wayland")
    env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_DATA_HOME "${settings[@]}" \
        bash "$checkout/scripts/run.sh" --an-option >"$scratch/out" 2>"$scratch/err"
    status=$?
    calls=$(cat "$scratch/calls" 2>/dev/null)
    out=$(cat "$scratch/out")
    err=$(cat "$scratch/err")
    before=$failures
    if [[ $outcome == refuses ]]; then
        [[ $status -ne 0 ]] || fail "exit 0 without a display"
        [[ -z $calls ]] || fail "it went on without a display: $calls"
        [[ $err == *DISPLAY* && $err == *WAYLAND_DISPLAY* ]] ||
            fail "its message does not name DISPLAY and WAYLAND_DISPLAY: $err"
    else
        [[ $status -eq 0 ]] || fail "exit $status: $err"
        [[ $calls == *"cmake --install $checkout/build-release --prefix $home/.local"* ]] ||
            fail "not installed into ~/.local: $calls"
        [[ $calls == *"launch --an-option" ]] ||
            fail "the installed launcher was not started last with the arguments: $calls"
        [[ $out == *"installed in $home/.local/bin"* ]] || fail "it does not say where: $out"
        hinted=no
        [[ $out == *'export PATH="$HOME/.local/bin:$PATH"'* ]] && hinted=yes
        [[ $on_path != "$hinted" ]] ||
            fail "the PATH hint is $( [[ $hinted == yes ]] || echo "not ")given with ~/.local/bin $( [[ $on_path == yes ]] || echo "not ")on PATH"
    fi
    [[ $failures -ne $before ]] || echo "PASS: $name"
done
exit $((failures > 0))
