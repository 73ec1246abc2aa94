#!/usr/bin/env bash
# Configures (once) and builds incrementally into build/ (or the folder given as $1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# ccache caches files built with a precompiled header only when told that the header's macros
# and times may be trusted (the build makes the header from the same flags every time).
export CCACHE_SLOPPINESS=pch_defines,time_macros
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    # Line tables and function names (-g1) are what a failure's backtrace and a profile need;
    # full debugging data would take a third of every file's compile.
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "${launcher[@]}" "$@"
fi
cmake --build "$build" -j "$(nproc)"
