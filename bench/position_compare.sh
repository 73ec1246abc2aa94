#!/usr/bin/env bash
# Positions, an earlier build beside this one in one session, each beside its peer:
#   bench/position_compare.sh BEFORE_BINARY AFTER_BINARY [SERVICE_BENCH]
# runs bench/position_load.sh (wrk and redis-benchmark) for both builds, in-memory ranking and
# PostgreSQL + Redis, then bench/service_bench's position round trip at a million players in turns
# with Redis's own ZREVRANK + ZCARD from the same client, for both builds (the benchmark starts
# the binary named by GLIMMERFEN_SERVICE_BINARY). The machine's load is printed with each figure.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BEFORE=$(realpath "$1")
AFTER=$(realpath "$2")
BENCH=${3:-$HERE/../build/bench/service_bench}

for kind in memory shared; do
    "$HERE/position_load.sh" "$BEFORE" before "$kind"
    "$HERE/position_load.sh" "$AFTER" after "$kind"
done
for build in before after; do
    binary=$BEFORE
    [ "$build" = after ] && binary=$AFTER
    echo "[$build service_bench] uptime: $(uptime)"
    GLIMMERFEN_SERVICE_BINARY=$binary "$BENCH" --benchmark_filter=BM_PositionBesideRedis \
        2>&1 | sed "s/^/[$build service_bench] /"
done
