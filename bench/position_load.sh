#!/usr/bin/env bash
# Leaderboard positions under load, measured with the peers' own tools in one run: wrk asks a
# glimmerfen-service for positions (GET /prod/leaderboard, one logged-in player per connection,
# bench/wrk_position.lua), and redis-benchmark asks Redis for ZREVRANK on a sorted set of the same
# players, at the same number of connections, on the same machine.
#
#   bench/position_load.sh BINARY LABEL [memory|shared]...
#
# memory: one instance on a SQLite data folder, ranking in its own memory; Redis is asked on a
#         set loaded from that folder's leaderboard. shared: one instance on PostgreSQL ranking in
#         Redis (--database, --leaderboard); Redis is asked on the very set the service uses.
#
# Environment: PLAYERS (1000000), CONNECTIONS (16), DURATION (seconds of each wrk run, 20),
# REQUESTS (redis-benchmark's -n, 1000000), WORK (scratch folder, kept between runs so that the
# seeded players are made once: /tmp/glimmerfen-position-load), PERF=1 to record the service with
# `perf record -g` (DWARF stacks) during its wrk run. Needs wrk, redis-server, redis-benchmark, redis-cli,
# sqlite3, curl, jq, and for `shared` PostgreSQL's initdb and pg_ctl (run as the postgres user
# when started by root).
set -euo pipefail

BINARY=$(realpath "$1")
LABEL=$2
shift 2
KINDS=("$@")
[ ${#KINDS[@]} -gt 0 ] || KINDS=(memory)

PLAYERS=${PLAYERS:-1000000}
CONNECTIONS=${CONNECTIONS:-16}
DURATION=${DURATION:-20}
REQUESTS=${REQUESTS:-1000000}
WORK=${WORK:-/tmp/glimmerfen-position-load}
HERE=$(cd "$(dirname "$0")" && pwd)
PASSWORD="load test password"
SET=glimmerfen:leaderboard

mkdir -p "$WORK"
chmod 755 "$WORK"
RUN="$WORK/run-$LABEL-$$"
mkdir -p "$RUN"
chmod 777 "$RUN"
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    if [ -f "$RUN/pg/postmaster.pid" ]; then
        as_postgres pg_ctl -D "$RUN/pg" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$RUN"
}
trap cleanup EXIT

say() { echo "[$LABEL] $*"; }
load_line() { say "uptime: $(uptime)"; }

as_postgres() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$bin/$1" "${@:2}"
    else
        "$bin/$1" "${@:2}"
    fi
}

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Starts the service; sets PORT and SERVICE_PID.
start_service() {
    local data=$1
    shift
    rm -f "$RUN/port"
    "$BINARY" --data-dir "$data" --port-file "$RUN/port" --password-cost min \
        --login-failures-per-address 0 --max-connections-per-address 0 "$@" \
        >"$RUN/service.out" 2>&1 &
    SERVICE_PID=$!
    PIDS+=("$SERVICE_PID")
    for _ in $(seq 1 600); do
        [ -s "$RUN/port" ] && break
        kill -0 "$SERVICE_PID" 2>/dev/null || {
            cat "$RUN/service.out"
            exit 1
        }
        sleep 0.1
    done
    PORT=$(cat "$RUN/port")
}

post() {
    curl -sf -X POST -H 'Content-Type: application/json' ${3:+-H "Authorization: Bearer $3"} \
        -d "$2" "http://127.0.0.1:$PORT$1"
}

# Registers, confirms and logs in CONNECTIONS players, each with a score spread over the seeded
# range; writes "address token" lines to $RUN/players.
make_players() {
    local outbox=$1
    : >"$RUN/players"
    for i in $(seq 1 "$CONNECTIONS"); do
        local email="load$i@example.com"
        post /prod/auth/register "{\"email\":\"$email\",\"password\":\"$PASSWORD\",\"username\":\"Load $i\"}" >/dev/null
        local mail code token
        mail=$(grep -l "$email" "$outbox"/*.eml | tail -1)
        code=$(grep -o 'verification code is: [0-9]\{6\}' "$mail" | grep -o '[0-9]\{6\}')
        post /prod/auth/confirm "{\"email\":\"$email\",\"code\":\"$code\"}" >/dev/null
        token=$(post /prod/auth/login "{\"email\":\"$email\",\"password\":\"$PASSWORD\"}" | jq -r .token)
        post /prod/leaderboard "{\"userId\":\"$email\",\"bubbles\":$((i * 58000000000)),\"username\":\"Load $i\",\"timestamp\":1700000000}" "$token" >/dev/null
        echo "$email $token" >>"$RUN/players"
    done
    say "one answer: $(curl -s -H "Authorization: Bearer $(head -1 "$RUN/players" | cut -d' ' -f2)" \
        "http://127.0.0.1:$PORT/prod/leaderboard?userId=load1%40example.com")"
}

run_wrk() {
    local kind=$1
    load_line
    if [ "${PERF:-0}" = 1 ]; then
        # The build has no frame pointers: stacks are unwound from DWARF, sampled less often.
        perf record -F 250 -g --call-graph dwarf,16384 -p "$SERVICE_PID" -o "$RUN/perf.data" \
            -- sleep "$((DURATION - 4))" >/dev/null 2>&1 &
        local perf_pid=$!
    fi
    GLIMMERFEN_PLAYERS="$RUN/players" wrk -t "$CONNECTIONS" -c "$CONNECTIONS" -d "${DURATION}s" \
        --latency -s "$HERE/wrk_position.lua" "http://127.0.0.1:$PORT" | sed "s/^/[$LABEL $kind wrk] /"
    if [ "${PERF:-0}" = 1 ]; then
        wait "$perf_pid" || true
        cp "$RUN/perf.data" "$WORK/perf-$LABEL-$kind.data"
        say "profile: $WORK/perf-$LABEL-$kind.data"
        # Inclusive shares of the service's own functions (what a request spends in each), then
        # the flat top entries.
        perf report -i "$RUN/perf.data" --children --percent-limit 2 --stdio -g none \
            --dsos glimmerfen-service 2>/dev/null | grep -E '^ +[0-9]+\.[0-9]+%' | head -30 |
            sed "s/^/[$LABEL $kind perf, inclusive] /"
        perf report -i "$RUN/perf.data" --no-children --percent-limit 1 --stdio -g none 2>/dev/null |
            grep -E '^ +[0-9]+\.[0-9]+%' | head -15 | sed "s/^/[$LABEL $kind perf, flat] /"
    fi
}

run_redis_benchmark() {
    local port=$1 member=$2 kind=$3
    load_line
    say "ZCARD $SET: $(redis-cli -p "$port" ZCARD "$SET"), member $member at rank $(redis-cli -p "$port" ZREVRANK "$SET" "$member")"
    redis-benchmark -p "$port" -c "$CONNECTIONS" -n "$REQUESTS" ZREVRANK "$SET" "$member" |
        grep -v '^$' | tail -12 | sed "s/^/[$LABEL $kind redis-benchmark] /"
}

# Seeded by the binary measured, once for each binary: an older build cannot open a database that
# a newer one wrote.
seeded_folder() {
    local seeded
    seeded="$WORK/seeded-sqlite-$PLAYERS-$(md5sum "$BINARY" | cut -c1-12)"
    if [ ! -f "$seeded/glimmerfen.db" ]; then
        rm -rf "$seeded"
        "$BINARY" seed-leaderboard --data-dir "$seeded" --players "$PLAYERS" >/dev/null
    fi
    echo "$seeded"
}

# The SQLite leaderboard as ZADD commands in Redis's protocol, for redis-cli --pipe.
leaderboard_as_zadd() {
    sqlite3 -separator ' ' "$1" "SELECT bubbles, account_id FROM leaderboard" |
        awk -v set="$SET" '{ printf "*4\r\n$4\r\nZADD\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n$%d\r\n%s\r\n", length(set), set, length($1), $1, length($2), $2 }'
}

measure_memory() {
    local data="$RUN/data"
    cp -r "$(seeded_folder)" "$data"
    start_service "$data"
    make_players "$data/outbox"
    local redis_port
    redis_port=$(free_port)
    redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
        --daemonize no >"$RUN/redis.out" 2>&1 &
    PIDS+=("$!")
    until redis-cli -p "$redis_port" PING >/dev/null 2>&1; do sleep 0.1; done
    leaderboard_as_zadd "$data/glimmerfen.db" | redis-cli -p "$redis_port" --pipe >/dev/null
    local member
    member=$(sqlite3 "$data/glimmerfen.db" "SELECT id FROM accounts WHERE email = 'load1@example.com'")
    run_wrk memory
    run_redis_benchmark "$redis_port" "$member" memory
    kill "$SERVICE_PID"
    wait "$SERVICE_PID" || true
}

measure_shared() {
    local pg_port redis_port
    pg_port=$(free_port)
    redis_port=$(free_port)
    mkdir -p "$RUN/pg"
    chown postgres "$RUN/pg" 2>/dev/null || true
    as_postgres initdb -D "$RUN/pg" -A trust >/dev/null
    as_postgres pg_ctl -D "$RUN/pg" -l "$RUN/pg/log" \
        -o "-p $pg_port -k $RUN/pg -c listen_addresses=127.0.0.1 -c fsync=off" -w start >/dev/null
    as_postgres createdb -h 127.0.0.1 -p "$pg_port" glimmerfen
    redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
        --daemonize no >"$RUN/redis.out" 2>&1 &
    PIDS+=("$!")
    until redis-cli -p "$redis_port" PING >/dev/null 2>&1; do sleep 0.1; done
    local database="postgresql://127.0.0.1:$pg_port/glimmerfen"
    PGUSER=postgres "$BINARY" seed-leaderboard --database "$database" --players "$PLAYERS" >/dev/null
    PGUSER=postgres start_service "$RUN/data" --database "$database" \
        --leaderboard "redis://127.0.0.1:$redis_port"
    make_players "$RUN/data/outbox"
    local member
    member=$(as_postgres psql -h 127.0.0.1 -p "$pg_port" -At glimmerfen \
        -c "SELECT id FROM accounts WHERE email = 'load1@example.com'")
    run_wrk shared
    run_redis_benchmark "$redis_port" "$member" shared
    kill "$SERVICE_PID"
    wait "$SERVICE_PID" || true
}

say "binary $BINARY, $PLAYERS players, $CONNECTIONS connections, $(nproc) processors"
for kind in "${KINDS[@]}"; do
    "measure_$kind"
done
