#!/usr/bin/env bash
# Installs what is missing, builds, installs into ~/.local as a user's own install (the
# programs in ~/.local/bin, the menu entry, icon and manual pages under ~/.local/share), and
# starts the calendar the way its menu entry does: through mossbirchpad-launch, in
# ${XDG_DATA_HOME:-~/.local/share}/mossbirchpad (created on the first start), where it keeps
# its memos and its window position. Arguments are passed on to it.
set -euo pipefail
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    cat >&2 <<'MESSAGE'
scripts/run.sh: there is no display to show the calendar on: neither DISPLAY (X11) nor
WAYLAND_DISPLAY is set. Run it from a terminal in a graphical session; over ssh, log in
with "ssh -X". Nothing was built.
MESSAGE
    exit 1
fi
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$src/build-release
prefix=$HOME/.local
"$src/scripts/install-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$prefix" >/dev/null
echo "mossbirchpad, mossbirchpad-launch and mossbirchpad-memos are installed in $prefix/bin"
case ":$PATH:" in
*":$prefix/bin:"*) ;;
*)
    echo "$prefix/bin is not on PATH in this shell; to reach the commands by name, run"
    echo "    export PATH=\"\$HOME/.local/bin:\$PATH\""
    echo "(Debian's ~/.profile for a new user adds it at login once the folder exists)"
    ;;
esac
echo "mossbirchpad keeps its memos in ${XDG_DATA_HOME:-$HOME/.local/share}/mossbirchpad"
exec "$prefix/bin/mossbirchpad-launch" "$@"
