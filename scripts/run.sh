#!/usr/bin/env bash
# Installs what is missing, builds, and starts the calendar the way its menu entry does: through
# mossbirchpad-launch, in ${XDG_DATA_HOME:-~/.local/share}/mossbirchpad (created on the first
# start), where it keeps its memos and its window position. Arguments are passed on to it.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$src/build-release
"$src/scripts/install-deps.sh"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
# The launcher starts the program that lies beside it, so both are run from an install of the
# build, as from a package.
cmake --install "$build" --prefix "$build/stage" >/dev/null
echo "mossbirchpad keeps its memos in ${XDG_DATA_HOME:-$HOME/.local/share}/mossbirchpad"
exec "$build/stage/bin/mossbirchpad-launch" "$@"
