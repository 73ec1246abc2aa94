#!/usr/bin/env bash
# Installs the Debian packages the game, the service and the tests need; does nothing when all
# are present. Runs apt-get as root (directly, or through sudo when available).
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config ccache
    libwxgtk3.2-dev libgtk-3-dev libsdl2-dev libsdl2-mixer-dev libespeak-ng-dev espeak-ng
    libspeechd-dev speech-dispatcher
    libcurl4-openssl-dev nlohmann-json3-dev libcpp-httplib-dev libsqlite3-dev libsodium-dev
    libhiredis-dev redis-server
    libpqxx-dev postgresql
    prometheus systemd
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    xvfb xauth sox lame imagemagick openssl
    at-spi2-core python3-pyatspi dbus-daemon xdotool openbox orca
    fonts-noto-color-emoji
    nodejs npm
    # The Debian package and the checks Debian runs on packages.
    dpkg-dev lintian desktop-file-utils appstream curl
)
# The Windows build (`--windows`): the cross compiler, what builds its libraries from Debian's
# sources, and Wine to run its tests. Large, so only the Windows recipe asks for them.
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-tools
    dpkg-dev autoconf automake libtool tcl ninja-build zip
    wine wine64 xdotool curl
)
if [[ "${1:-}" == --windows ]]; then
    PACKAGES+=("${WINDOWS_PACKAGES[@]}")
fi

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
# Node.js may come from outside Debian's archive (with npm bundled); any working node and npm do.
if command -v node >/dev/null && command -v npm >/dev/null; then
    filtered=()
    for package in "${missing[@]}"; do
        [[ "$package" == nodejs || "$package" == npm ]] || filtered+=("$package")
    done
    missing=("${filtered[@]+"${filtered[@]}"}")
fi
[[ ${#missing[@]} -eq 0 ]] && exit 0

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
