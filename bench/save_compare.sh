#!/bin/sh
# Saves under load for several builds in one session, taking turns so that each meets the same
# machine: bench/save_load.sh for every build on SQLite, then on PostgreSQL, ROUNDS times over.
#
#   bench/save_compare.sh [--rounds N] [--seconds N] LABEL=SERVICE...
#
# Each line of save_load.sh's output is printed after the build's label, so the figures of one
# build can be picked out with grep.
set -eu

here=$(dirname "$(realpath "$0")")
rounds=2
seconds=15
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        *=*) break ;;
        *) echo "usage: $0 [--rounds N] [--seconds N] LABEL=SERVICE..." >&2; exit 2 ;;
    esac
done
[ $# -ge 1 ] || { echo "usage: $0 [--rounds N] [--seconds N] LABEL=SERVICE..." >&2; exit 2; }

for database in sqlite postgresql; do
    round=1
    while [ "$round" -le "$rounds" ]; do
        for build in "$@"; do
            label=${build%%=*}
            service=${build#*=}
            flag=
            [ "$database" = postgresql ] && flag=--postgresql
            # shellcheck disable=SC2086
            "$here/save_load.sh" "$service" $flag --seconds "$seconds" 2>&1 |
                sed "s/^/[$label $database round $round] /"
        done
        round=$((round + 1))
    done
done
