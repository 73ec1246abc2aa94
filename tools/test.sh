#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: all layers under a virtual display,
# then the rules and online tests again in a sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install_deps.sh"
if [[ -f "$root/tests/fixtures/node/package.json" ]]; then
    (cd "$root/tests/fixtures/node" && npm ci --no-audit --no-fund --loglevel=error)
fi
"$root/tools/build.sh"
export SDL_AUDIODRIVER=dummy
(cd "$root/build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 2)

"$root/tools/build.sh" "$root/build-sanitize" -DGLIMMERFEN_SANITIZE=ON -DGLIMMERFEN_BUILD_GUI=OFF \
    -DGLIMMERFEN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
(cd "$root/build-sanitize" && ctest --output-on-failure -j 2)
