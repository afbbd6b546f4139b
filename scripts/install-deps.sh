#!/usr/bin/env bash
# Installs, from Debian 12's packages, whatever the build, the program and the tests need and
# this machine lacks. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
    fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation
)
# CPack reads the libraries' dependencies with dpkg-shlibdeps, and picks the files with file.
if [[ "${1:-}" == "--package" ]]; then
    packages+=(dpkg-dev file)
fi
if [[ "${1:-}" == "--tests" ]]; then
    packages+=(xvfb xauth x11-utils openbox xdotool python3-xlib imagemagick
               wmctrl desktop-file-utils appstream
               clang libclang-rt-14-dev dbus-daemon at-spi2-core python3-pyatspi)
fi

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
