#!/usr/bin/env bash
# Builds the Debian package: build-pkg/mossbirchpad_<version>_<arch>.deb, installable with
#   sudo apt-get install ./build-pkg/mossbirchpad_*.deb
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$src/scripts/install-deps.sh" --package

build="$src/build-pkg"
rm -f "$build"/*.deb
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
