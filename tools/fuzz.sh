#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs every one of them for SECONDS
# (default 60), several at once (-j N, default: all). New inputs land in build-fuzz/corpus/<target>
# and grow from the committed seeds in tests/fuzz/corpus/<target>; --merge folds the ones that reach
# new code back into the seeds afterwards. Crashes and their reproducers land in
# build-fuzz/crashes/<target>/; a target's output is in build-fuzz/logs/<target>.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
usage="usage: tools/fuzz.sh [SECONDS] [-j PARALLEL] [--merge] [TARGET...]"

seconds=60
parallel=0
merge=false
only=()
while [[ $# -gt 0 ]]; do
    case $1 in
        -j) parallel=$2; shift 2 ;;
        --merge) merge=true; shift ;;
        -h|--help) echo "$usage"; exit 0 ;;
        [0-9]*) seconds=$1; shift ;;
        *) only+=("$1"); shift ;;
    esac
done

"$root/tools/install_deps.sh"
CC=clang CXX=clang++ "$root/tools/build.sh" "$build" -DGLIMMERFEN_FUZZ=ON -DGLIMMERFEN_BUILD_GUI=OFF \
    -DGLIMMERFEN_BUILD_BENCH=OFF -DGLIMMERFEN_BUILD_TESTS=OFF

targets=()
for seeds in "$root"/tests/fuzz/corpus/*/; do
    name=$(basename "$seeds")
    if [[ ${#only[@]} -eq 0 || " ${only[*]} " == *" $name "* ]]; then
        targets+=("$name")
    fi
done
[[ ${#targets[@]} -gt 0 ]] || { echo "no such target: ${only[*]}" >&2; echo "$usage" >&2; exit 2; }
[[ $parallel -gt 0 ]] || parallel=${#targets[@]}

run_target() {
    local name=$1
    mkdir -p "$build/corpus/$name" "$build/crashes/$name" "$build/logs"
    # Nice, so that builds on the same machine keep their cores.
    nice -n 10 "$build/tests/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -dict="$root/tests/fuzz/json.dict" \
        -artifact_prefix="$build/crashes/$name/" \
        "$build/corpus/$name" "$root/tests/fuzz/corpus/$name" >"$build/logs/$name.log" 2>&1
}

echo "Fuzzing ${targets[*]} for ${seconds} s each, $parallel at a time"
# Reproducers kept from earlier runs are not this run's findings.
mkdir -p "$build/logs"
started=$build/logs/.started
touch "$started"
failed=()
running=()
for name in "${targets[@]}"; do
    run_target "$name" &
    running+=("$!:$name")
    while [[ ${#running[@]} -ge $parallel ]]; do
        wait -n || true
        still=()
        for entry in "${running[@]}"; do
            kill -0 "${entry%%:*}" 2>/dev/null && still+=("$entry")
        done
        running=("${still[@]+"${still[@]}"}")
    done
done
wait || true

for name in "${targets[@]}"; do
    log=$build/logs/$name.log
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    crashes=$(find "$build/crashes/$name" -type f -newer "$started" | wc -l)
    if [[ $crashes -gt 0 ]] || ! grep -q '^Done ' "$log"; then
        failed+=("$name")
        echo "$name: FOUND A FAULT after ${runs} runs; see $log and $build/crashes/$name/"
    else
        echo "$name: ${runs} runs, no fault; corpus in $build/corpus/$name"
    fi
    if $merge; then
        "$build/tests/fuzz/${name}_fuzzer" -merge=1 "$root/tests/fuzz/corpus/$name" \
            "$build/corpus/$name" >>"$log" 2>&1
        echo "  merged new inputs into tests/fuzz/corpus/$name"
    fi
done
[[ ${#failed[@]} -eq 0 ]]
