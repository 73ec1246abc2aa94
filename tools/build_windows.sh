#!/usr/bin/env bash
# Makes the Windows game on this Debian machine: installs what is missing, builds the Windows
# libraries once into the cache (tools/windows/build_deps.sh), cross-builds into build-windows/
# and writes dist/Glimmerfen-windows/ and dist/Glimmerfen-windows.zip.
# Extra arguments are CMake targets to build as well (the test command adds the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLIMMERFEN_WINDOWS_BUILD:-$root/build-windows}
dist=${GLIMMERFEN_WINDOWS_DIST:-$root/dist/Glimmerfen-windows}
# Optimised for players; the tests' own build (tools/windows/test_windows.sh) takes less time.
flags=${GLIMMERFEN_WINDOWS_FLAGS:--O2 -DNDEBUG}
"$root/tools/install_deps.sh" --windows
"$root/tools/windows/enable_deb_src.sh"
"$root/tools/windows/build_deps.sh"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# As in tools/build.sh: ccache caches files built with a precompiled header only when told so.
export CCACHE_SLOPPINESS=pch_defines,time_macros
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/tools/windows/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="$flags" -DCMAKE_C_FLAGS_RELEASE="$flags" \
        -DGLIMMERFEN_BUILD_BENCH=OFF "${launcher[@]}"
fi
cmake --build "$build" -j "$(nproc)" --target glimmerfen glimmerfen-service "$@"
"$root/tools/windows/package.sh" "$build" "$dist"
