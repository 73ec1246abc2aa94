#!/usr/bin/env bash
# The Windows part of the test command: makes the Windows folder (tools/build_windows.sh) with the
# rules and online tests, runs those tests under Wine, then starts the Windows game under Wine until
# its login window shows and its own service answers. Tests that need a Linux-only peer carry the
# CTest label needs_node and are left out here.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${GLIMMERFEN_WINDOWS_BUILD:-$root/build-windows}
export GLIMMERFEN_WINDOWS_BUILD=$build
source "$here/windows_env.sh"

"$root/tools/build_windows.sh" rules_tests visuals_tests online_tests update_tests
glimmerfen_wine_prefix
# Targets left unbuilt (the GUI and service tests) show up as *_NOT_BUILT entries: skip them.
(cd "$build" && ctest --output-on-failure -j 2 --timeout 600 -LE needs_node -E '_NOT_BUILT$')
"$here/smoke_test.sh" "$root/dist/Glimmerfen-windows"
