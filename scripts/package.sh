#!/usr/bin/env bash
# Builds the Debian source and binary packages from debian/ with dpkg-buildpackage, checks them
# with lintian and runs the package's autopkgtest (debian/tests) on this machine:
#
#   build-deb/mossbirchpad_<version>.dsc, .tar.xz    the source package
#   build-deb/mossbirchpad_<version>_<arch>.deb      install: sudo apt-get install ./build-deb/mossbirchpad_*.deb
#
# The build runs in a copy of the checkout (build-deb/mossbirchpad-<version>), so nothing
# built lands in the checkout or beside it. lintian --pedantic must find no error and no
# warning. The autopkgtest installs the package, starts it on Xvfb and checks its window; a
# mossbirchpad installed before is put back afterwards, as it was, and one that was not is
# purged, so the system is left as it was found. Needs root (or sudo) for that.
set -euo pipefail
exec </dev/null
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$src/scripts/install-deps.sh" --package

root=()
[[ $(id -u) -ne 0 ]] && root=(sudo -n)
export DEBIAN_FRONTEND=noninteractive

version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
out=$src/build-deb
tree=$out/mossbirchpad-$version
rm -rf "$out"
mkdir -p "$tree"

# --- the sources, as the checkout holds them -----------------------------------------------
# What git tracks or would track, edits included; a build folder or an editor's litter in the
# checkout stays out of the source package.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' path; do
            if [[ -e $path || -L $path ]]; then printf '%s\0' "$path"; fi # not deleted
        done | tar --null --no-recursion -T - -cf -) | tar -xf - -C "$tree"
else
    (cd "$src" && tar --exclude='./build*' --exclude='./obj-*' -cf - .) | tar -xf - -C "$tree"
fi

# --- build ------------------------------------------------------------------------------------
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc)
changes=$out/mossbirchpad_${version}_${arch}.changes
[[ -f $changes ]] || { echo "package.sh: dpkg-buildpackage made no $changes" >&2; exit 1; }
# The package build compiles what the package ships and nothing more.
for objdir in "$tree"/obj-*; do
    [[ ! -e $objdir/bench && ! -e $objdir/tests ]] ||
        { echo "package.sh: the package build built the benchmarks or the tests" >&2; exit 1; }
done

# --- lintian ----------------------------------------------------------------------------------
# lintian warns when run as root, so root hands it to nobody: with a copy of what the .changes
# names in a folder nobody may read, and started there, since the checkout may sit where nobody
# may not enter (/root, a home folder of mode 0700).
lint=(lintian --pedantic --display-info --fail-on error,warning)
echo "${lint[*]} $(basename "$changes"):"
if [[ $(id -u) -eq 0 ]]; then
    lintdir=$(mktemp -d)
    trap 'rm -rf "$lintdir"' EXIT
    find "$out" -maxdepth 1 -type f -exec cp -t "$lintdir" {} +
    chmod 755 "$lintdir"
    chmod 644 "$lintdir"/*
    (cd "$lintdir" && setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- \
        "${lint[@]}" "$(basename "$changes")")
    rm -rf "$lintdir"
    trap - EXIT
else
    "${lint[@]}" "$changes"
fi
echo "lintian: no error, no warning"

# --- autopkgtest, leaving the system as it was found -------------------------------------------
packages=$(sed -n 's/^Package: *//p' "$tree/debian/control")
# What the packages' install may change: their state in dpkg and apt, and anything named after
# them under /usr (what a maintainer script made is in no file list).
system_state() {
    local p
    for p in $packages; do
        echo "$p: $(dpkg-query -W -f='${db:Status-Abbrev} ${Version}' "$p" 2>/dev/null || echo unknown)"
        echo "$p: selection $(dpkg --get-selections "$p" 2>/dev/null | awk '{ print $2 }')"
        apt-mark showauto "$p" 2>/dev/null | sed 's/$/: installed automatically/'
        find /usr -xdev -name "*$p*" 2>/dev/null | sort
    done
}
kept=$(mktemp -d)
chmod 755 "$kept" # apt reads a package as its own unprivileged user
system_state >"$kept/state-before"
declare -A was_installed=() was_auto=() selection=()
for p in $packages; do
    selection[$p]=$(dpkg --get-selections "$p" 2>/dev/null | awk '{ print $2 }')
    # Installed, whatever its selection (a package on hold is "hold ok installed").
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) == installed ]] || continue
    was_installed[$p]=$(dpkg-query -W -f='${Version}' "$p")
    [[ -n $(apt-mark showauto "$p") ]] && was_auto[$p]=yes
    echo "package.sh: $p ${was_installed[$p]} is installed; a copy of it is put back afterwards"
    (cd "$kept" && "${root[@]}" dpkg-repack "$p" >/dev/null)
done

restore() {
    local p
    for p in $packages; do
        if [[ -n ${was_installed[$p]:-} ]]; then
            "${root[@]}" dpkg -i "$kept/${p}_"*.deb >/dev/null
            if [[ -n ${was_auto[$p]:-} ]]; then
                "${root[@]}" apt-mark auto "$p" >/dev/null
            else
                "${root[@]}" apt-mark manual "$p" >/dev/null
            fi
        elif [[ ${selection[$p]} == deinstall ]]; then
            # Removed with its configuration kept.
            "${root[@]}" dpkg --remove "$p" >/dev/null 2>&1 || true
        else
            "${root[@]}" dpkg --purge "$p" >/dev/null 2>&1 || true
        fi
        if [[ ${selection[$p]} == hold ]]; then
            echo "$p hold" | "${root[@]}" dpkg --set-selections
        fi
    done
}
cleanup() {
    if restore; then
        rm -rf "$kept"
    else
        echo "package.sh: could not put back what was installed; its copy is in $kept" >&2
    fi
}
trap cleanup EXIT
# apt would refuse to replace a package on hold; the hold is put back with the package.
for p in $packages; do
    if [[ ${selection[$p]} == hold ]]; then
        echo "$p install" | "${root[@]}" dpkg --set-selections
    fi
done

"${root[@]}" autopkgtest "$changes" -- null

trap - EXIT
restore || { echo "package.sh: could not put back what was installed; its copy is in $kept" >&2; exit 1; }
system_state >"$kept/state-after"
if ! diff -u "$kept/state-before" "$kept/state-after" >"$kept/state-diff"; then
    cat "$kept/state-diff" >&2
    echo "package.sh: the autopkgtest left the system otherwise than it found it (above)" >&2
    exit 1
fi
rm -rf "$kept"
echo "package.sh: the system is as it was before the autopkgtest"
ls "$out"/*.dsc "$out"/*.deb
