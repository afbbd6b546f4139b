#!/usr/bin/env bash
# Builds the Debian package: build-pkg/mossbirchpad_<version>_<arch>.deb, installable with
#   sudo apt-get install ./build-pkg/mossbirchpad_*.deb
# The program is built with the flags Debian builds its packages with (dpkg-buildflags, all
# hardening on). The package is then checked: lintian must find no error and no warning, and
# scripts/package-check.sh installs it, starts it from its menu entry and removes it again.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$src/scripts/install-deps.sh" --package

build="$src/build-pkg"
rm -f "$build"/*.deb

# dpkg-buildflags maps the directory it runs in to "." in the debugging information.
cd "$src"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
# Dates that end up in the build come from the changelog, not from the clock.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
export SOURCE_DATE_EPOCH
# The optimisation level is dpkg-buildflags' too; the Release configuration only adds NDEBUG.
cmake -S "$src" -B "$build" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS"
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB)
debs=("$build"/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "cpack made no single .deb" >&2; exit 1; }
deb=${debs[0]}

# lintian warns when run as root, so root hands it to nobody, with a copy nobody can read.
echo "lintian --pedantic $(basename "$deb"):"
lint=(lintian --pedantic --display-info --fail-on error,warning)
if [[ $(id -u) -eq 0 ]]; then
    lintdir=$(mktemp -d)
    trap 'rm -rf "$lintdir"' EXIT
    cp "$deb" "$lintdir/"
    chmod 755 "$lintdir"
    chmod 644 "$lintdir/$(basename "$deb")"
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- \
        "${lint[@]}" "$lintdir/$(basename "$deb")"
else
    "${lint[@]}" "$deb"
fi
echo "lintian: no error, no warning"

"$src/scripts/package-check.sh" "$deb"
ls "$deb"
