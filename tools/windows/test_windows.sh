#!/usr/bin/env bash
# The Windows part of the test command: makes a Windows folder (tools/build_windows.sh, in a build
# of its own) with the rules and online tests, runs those tests under Wine, then starts the Windows game under Wine until
# its login window shows and its own service answers. Tests that need a Linux-only peer (the
# node.js table service, the service's own tests with their Redis, PostgreSQL and SMTP peers) are
# not built for Windows.
# Usage: test_windows.sh [--build-only | --tests-only]   (the test command builds while the Linux
# tests run, then tests)
set -euo pipefail
phase=${1:-all}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
# A build of its own, unoptimised (it compiles in less time, and the tests are quick
# either way), whose Windows folder stays inside it, apart from the players' one in dist/.
build=${GLIMMERFEN_WINDOWS_TEST_BUILD:-$root/build-windows-test}
export GLIMMERFEN_WINDOWS_BUILD=$build GLIMMERFEN_WINDOWS_DIST=$build/dist/Glimmerfen-windows
export GLIMMERFEN_WINDOWS_FLAGS="-O0 -DNDEBUG"
source "$here/windows_env.sh"

if [[ $phase != --tests-only ]]; then
    "$root/tools/build_windows.sh" rules_tests visuals_tests online_tests update_tests \
        windows_screen_reader_tests dialog_role_windows_check
fi
[[ $phase == --build-only ]] && exit 0
glimmerfen_wine_prefix
# ctest starts every test case as its own program: one Wine server kept up for all of them saves
# seconds each. It ends by itself half a minute after the last program.
# One left running from a run just before (it refuses to start a second) serves as well.
wineserver -p 30 2>/dev/null || true
# Wine's own system processes start with the first program and keep its output open: start them
# here, away from ctest's pipes, or ctest waits on them until they end.
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
# Targets left unbuilt (the GUI and service tests) show up as *_NOT_BUILT entries: skip them.
# A case is run a second time only when it failed: under load Wine now and then fails to start a
# program at all (seen as a failure in a hundredth of a second with no output).
(cd "$build" && ctest --output-on-failure -j 2 --timeout 600 --repeat until-pass:2 -E '_NOT_BUILT$')
"$here/smoke_test.sh" "$GLIMMERFEN_WINDOWS_DIST" "$build/tests/dialog_role_windows_check.exe"
