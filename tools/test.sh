#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: all layers under a virtual display,
# then the rules and online tests again in a sanitizer build, and the fuzz targets over their seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install_deps.sh"
if [[ -f "$root/tests/fixtures/node/package.json" ]]; then
    (cd "$root/tests/fixtures/node" && npm ci --no-audit --no-fund --loglevel=error)
fi
"$root/tools/build.sh"
export SDL_AUDIODRIVER=dummy
# -noreset: without it the display resets whenever its last window closes, and a test binary that
# connects at that moment cannot start.
(cd "$root/build" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j 2)

"$root/tools/build.sh" "$root/build-sanitize" -DGLIMMERFEN_SANITIZE=ON -DGLIMMERFEN_BUILD_GUI=OFF \
    -DGLIMMERFEN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-sanitize" && ctest --output-on-failure -j 2)

# The fuzz targets (clang), each run once over its committed seeds; tools/fuzz.sh fuzzes for longer.
CC=clang CXX=clang++ "$root/tools/build.sh" "$root/build-fuzz" -DGLIMMERFEN_FUZZ=ON \
    -DGLIMMERFEN_BUILD_GUI=OFF -DGLIMMERFEN_BUILD_BENCH=OFF -DGLIMMERFEN_BUILD_TESTS=OFF
(cd "$root/build-fuzz" && ctest --output-on-failure -j 2)
