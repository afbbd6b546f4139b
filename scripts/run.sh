#!/usr/bin/env bash
# Installs what is missing, builds, and starts the calendar in the current directory, where it
# keeps its files.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$src/scripts/install-deps.sh"
cmake -S "$src" -B "$src/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$src/build-release" --target mossbirchpad
exec "$src/build-release/app/mossbirchpad"
