#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: all layers under a virtual display,
# the Debian package's checks and first start, then the rules and online tests again in a
# sanitizer build, the fuzz targets over their seeds, and last the Windows build with its tests
# under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# After each step: its wall time, the time since the start, and the processor time of every
# program that ended so far, so a slow CI run shows which step to look at.
step_began=$SECONDS
times_file=$(mktemp)
step_done() {
    local cpu
    # `times` in the shell itself: in a subshell it would count only the subshell's programs.
    times >"$times_file"
    cpu=$(sed -n 2p "$times_file")
    echo "== $1: $((SECONDS - step_began)) s (since the start $SECONDS s; processor time of the programs ended so far, user and system: $cpu)"
    step_began=$SECONDS
}
windows=yes
[[ "${GLIMMERFEN_SKIP_WINDOWS:-}" == 1 ]] && windows=no
if [[ $windows == yes ]]; then
    # Every package at once, before anything runs beside it (apt takes one caller at a time).
    "$root/tools/install_deps.sh" --windows
    "$root/tools/windows/enable_deb_src.sh"
    # The Windows build is long on a fresh machine (its libraries come from source): it runs
    # beside the Linux steps, at the lowest priority so that it takes only what they leave idle.
    # Job control gives it a process group of its own, to stop it whole if a Linux step fails; it
    # stays in this session, where the scheduler weighs its niceness against the Linux steps.
    windows_log=$(mktemp)
    set -m
    nice -n 19 "$root/tools/windows/test_windows.sh" --build-only >"$windows_log" 2>&1 &
    windows_build=$!
    set +m
    trap 'kill -- -$windows_build 2>/dev/null || true' EXIT
else
    "$root/tools/install_deps.sh"
fi
if [[ -f "$root/tests/fixtures/node/package.json" ]]; then
    (cd "$root/tests/fixtures/node" && npm ci --no-audit --no-fund --loglevel=error)
fi
step_done "packages"
# Formatting is checked before anything builds: a tracked C++ file that .clang-format would
# change fails the run at once, naming the file.
git -C "$root" ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
"$root/tools/build.sh"
step_done "build"
export SDL_AUDIODRIVER=dummy
# -noreset: without it the display resets whenever its last window closes, and a test binary that
# connects at that moment cannot start.
(cd "$root/build" && xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j 2)
step_done "tests"

# The Debian package, from build/'s programs: checked as Debian checks packages, then the game
# started from it until its login window shows and its own service answers.
"$root/tools/test_deb.sh"
step_done "Debian package"

"$root/tools/build.sh" "$root/build-sanitize" -DGLIMMERFEN_SANITIZE=ON -DGLIMMERFEN_BUILD_GUI=OFF \
    -DGLIMMERFEN_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
step_done "sanitizer build"
(cd "$root/build-sanitize" && ctest --output-on-failure -j 2)
step_done "sanitizer tests"

# The fuzz targets (clang), each run once over its committed seeds; tools/fuzz.sh fuzzes for longer.
CC=clang CXX=clang++ "$root/tools/build.sh" "$root/build-fuzz" -DGLIMMERFEN_FUZZ=ON \
    -DGLIMMERFEN_BUILD_GUI=OFF -DGLIMMERFEN_BUILD_BENCH=OFF -DGLIMMERFEN_BUILD_TESTS=OFF
(cd "$root/build-fuzz" && ctest --output-on-failure -j 2)
step_done "fuzz targets"

# The Windows build's tests under Wine and the Windows game's first window.
if [[ $windows == yes ]]; then
    if ! wait "$windows_build"; then
        cat "$windows_log"
        echo "The Windows build failed (above)." >&2
        exit 1
    fi
    trap - EXIT
    tail -n 3 "$windows_log"
    # What each Windows library took to build, on a machine that had none of them yet.
    cat "${GLIMMERFEN_WINDOWS_DEPS:-$HOME/.cache/glimmerfen/windows-deps}/prefix/build-times.txt" 2>/dev/null || true
    step_done "Windows build (waited for)"
    "$root/tools/windows/test_windows.sh" --tests-only
    step_done "Windows tests"
fi
rm -f "$times_file"
