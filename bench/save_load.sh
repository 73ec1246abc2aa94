#!/bin/sh
# Acknowledged saves a second through real HTTP, measured with wrk: starts SERVICE on a fresh data
# folder (and, with --postgresql, on a fresh PostgreSQL cluster of its own, fsync on as in a
# deployment), readies one account per connection, and posts late-game saves of about 5 kB at each
# of the given connection counts. Builds nothing.
#
#   bench/save_load.sh SERVICE [--postgresql] [--seconds N] [--connections "8 16"]
#
# Needs wrk, python3 and, for --postgresql, Debian's postgresql package. Prints the machine's load
# (uptime) beside each figure: the figures mean little without it. PERF=1 records the service with
# `perf record` (DWARF stacks) during each run and prints where its time went; the recording slows
# the service, so those runs' figures are no throughput figures; KEEP_WORK=FILE keeps the last
# recording there for `perf report -i FILE`.
set -eu

usage() {
    echo "usage: $0 SERVICE [--postgresql] [--seconds N] [--connections \"8 16\"]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
service=$(realpath "$1")
shift
postgresql=no
seconds=20
connections="8 16"
while [ $# -gt 0 ]; do
    case "$1" in
        --postgresql) postgresql=yes ;;
        --seconds) seconds=$2; shift ;;
        --connections) connections=$2; shift ;;
        *) usage ;;
    esac
    shift
done

here=$(dirname "$(realpath "$0")")
work=$(mktemp -d /tmp/save-load-XXXXXX)
chmod 711 "$work"  # the PostgreSQL server runs as its own user
service_pid=
cluster=

stop_all() {
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null || true
        wait "$service_pid" 2>/dev/null || true
    fi
    if [ -n "$cluster" ]; then
        runuser -u postgres -- "$pg_bin/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null 2>&1 || true
    fi
    [ -n "${KEEP_WORK:-}" ] && cp "$work/perf.data" "$KEEP_WORK" 2>/dev/null; rm -rf "$work"
}
trap stop_all EXIT INT TERM

database_args=
if [ "$postgresql" = yes ]; then
    pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    cluster=$work/cluster
    mkdir "$cluster"
    chown postgres "$cluster"
    pg_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    runuser -u postgres -- "$pg_bin/initdb" -D "$cluster/data" -U bench --auth=trust -E UTF8 \
        --no-locale >"$work/initdb.log" 2>&1
    runuser -u postgres -- "$pg_bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" \
        -o "-p $pg_port -k $cluster -c listen_addresses=127.0.0.1 -c max_connections=200" \
        -w start >/dev/null
    runuser -u postgres -- "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U bench glimmerfen
    export PGUSER=bench
    database_args="--database postgresql://127.0.0.1:$pg_port/glimmerfen"
fi

# The logins use the cheapest password hash: they are set-up here, not what is measured.
# shellcheck disable=SC2086
"$service" --data-dir "$work/data" --port-file "$work/port" --password-cost min \
    --max-connections-per-address 0 $database_args >"$work/service.log" 2>&1 &
service_pid=$!
for _ in $(seq 1 300); do
    [ -s "$work/port" ] && break
    kill -0 "$service_pid" 2>/dev/null || { cat "$work/service.log" >&2; exit 1; }
    sleep 0.1
done
url="http://127.0.0.1:$(cat "$work/port")"

most=0
for count in $connections; do
    [ "$count" -gt "$most" ] && most=$count
done
python3 "$here/save_load_accounts.py" "$url" "$work/data" "$most" "$work"

# The service's processor time so far (user and system), in clock ticks.
service_ticks() {
    awk '{ print $14 + $15 }' "/proc/$service_pid/stat"
}
ticks_per_second=$(getconf CLK_TCK)

echo "service: $service ($( [ "$postgresql" = yes ] && echo PostgreSQL || echo SQLite ))"
for count in $connections; do
    echo "== $count connections, $seconds s; before: $(uptime | sed 's/.*load/load/')"
    if [ "${PERF:-0}" = 1 ]; then
        perf record -F 499 -g --call-graph dwarf,16384 -p "$service_pid" -o "$work/perf.data" \
            -- sleep "$((seconds - 2))" >/dev/null 2>&1 &
        perf_pid=$!
    fi
    ticks_before=$(service_ticks)
    SAVE_LOAD_DIR=$work wrk -t"$count" -c"$count" -d"${seconds}s" -s "$here/save_load.lua" \
        "$url/prod/save" | grep -E "acknowledged|Non-2xx|Socket errors" | tee "$work/wrk.out"
    # Processor time a save, which depends less on what else the machine runs than a rate does.
    saves=$(sed -n 's/^acknowledged saves: \([0-9]*\) .*/\1/p' "$work/wrk.out")
    awk -v ticks="$(($(service_ticks) - ticks_before))" -v hz="$ticks_per_second" -v saves="${saves:-0}" \
        'BEGIN { if (saves > 0) printf "   service processor time: %.0f µs a save (%.2f s in all)\n", ticks / hz / saves * 1e6, ticks / hz }'
    echo "   after: $(uptime | sed 's/.*load/load/')"
    if [ "${PERF:-0}" = 1 ]; then
        wait "$perf_pid" || true
        # Inclusive shares of the service's own functions, then the flat top entries.
        perf report -i "$work/perf.data" --children --percent-limit 2 --stdio -g none \
            --dsos glimmerfen-service 2>/dev/null | grep -E '^ +[0-9]+\.[0-9]+%' | head -40
        perf report -i "$work/perf.data" --no-children --percent-limit 1 --stdio -g none 2>/dev/null |
            grep -E '^ +[0-9]+\.[0-9]+%' | head -20
    fi
done
