#!/usr/bin/env bash
# Time to the first window: the game (its login window, on a fresh data folder each run) against
# a bare wxWidgets window with a few buttons, taken in turns on one X display, RUNS times each
# after one run of each that warms the disk cache. Prints each run, the medians and their ratio.
#
#   bench/startup_bench.sh [RUNS]        (BUILD_DIR=build by default; starts its own Xvfb)
#
# BEFORE=PROGRAM also times another build of the game (the code before a change) in the same turns.
#
# Build first: cmake --build build --target glimmerfen glimmerfen-service bare_window first_window
set -euo pipefail

runs=${1:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)

watch=$build/bench/first_window
bare=$build/bench/bare_window
game=$build/src/glimmerfen
for program in "$watch" "$bare" "$game" "$build/service/glimmerfen-service"; do
    [[ -x "$program" ]] || { echo "missing $program: build it first" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb=
trap '[[ -n "$xvfb" ]] && kill "$xvfb"; rm -rf "$scratch"' EXIT
# A display of its own unless one is given: Xvfb picks a free number itself and writes it once it
# accepts clients, so benches on a shared machine never take each other's display.
if [[ -z "${DISPLAY:-}" ]]; then
    Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
    xvfb=$!
    while [[ ! -s "$scratch/display" ]]; do
        kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.05
    done
    export DISPLAY=":$(cat "$scratch/display")"
fi
# The game's trace files go to its working folder; sound goes nowhere, as on a machine without
# a sound card.
export SDL_AUDIODRIVER=dummy

time_bare() { (cd "$scratch" && "$watch" -- "$bare"); }
time_game() {
    local home
    home=$(mktemp -d "$scratch/home.XXXX")
    (cd "$home" && GLIMMERFEN_HOME="$home" "$watch" -- "${1:-$game}")
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

before=${BEFORE:-}
time_bare >/dev/null
time_game >/dev/null
[[ -n "$before" ]] && time_game "$before" >/dev/null
bare_times=()
game_times=()
before_times=()
for ((run = 1; run <= runs; run++)); do
    bare_times+=("$(time_bare)")
    game_times+=("$(time_game)")
    printf 'run %2d  bare window %s s  game login window %s s' "$run" "${bare_times[-1]}" \
        "${game_times[-1]}"
    if [[ -n "$before" ]]; then
        before_times+=("$(time_game "$before")")
        printf '  before %s s' "${before_times[-1]}"
    fi
    printf '\n'
done

bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
game_median=$(printf '%s\n' "${game_times[@]}" | median)
range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd- -; }
echo "median of $runs: bare window $bare_median s ($(range "${bare_times[@]}")), game login window $game_median s ($(range "${game_times[@]}"))"
awk -v g="$game_median" -v b="$bare_median" 'BEGIN { printf "ratio game / bare: %.2f\n", g / b }'
if [[ -n "$before" ]]; then
    before_median=$(printf '%s\n' "${before_times[@]}" | median)
    echo "before: login window $before_median s ($(range "${before_times[@]}"))"
    awk -v g="$before_median" -v b="$bare_median" 'BEGIN { printf "ratio before / bare: %.2f\n", g / b }'
fi
