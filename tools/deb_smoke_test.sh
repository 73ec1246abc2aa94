#!/usr/bin/env bash
# Unpacks the Debian package into a scratch folder and starts the game from there on a virtual
# display, as a new player with an empty home folder would, from a working directory holding a
# config.json that must not be read. Passes once the login window shows, the game service the
# package brought answers on loopback with its data in the player's data folder, and, after
# Escape closes the login window, the game has ended, stopped its service, written its trace file
# into the data folder's logs/ with the package's sounds loaded, and left nothing in the working
# directory.
# Usage: deb_smoke_test.sh DEB
set -euo pipefail
deb=$(realpath "$1")
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
# Generous: the machine may be busy with other builds. Polled, never slept through.
deadline_seconds=180

scratch=$(mktemp -d)
game_pid=""
finish() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap finish EXIT
installed=$scratch/root
home=$scratch/home
run=$scratch/run
mkdir -p "$installed" "$home" "$run" "$scratch/tmp"
dpkg -x "$deb" "$installed"
data=$home/.local/share/glimmerfen
# Read from the working directory, this would send the game to a service that is not there.
echo '{"game_service_url": "http://127.0.0.1:9"}' >"$run/config.json"

fail() {
    echo "Debian package smoke test failed: $*" >&2
    echo "--- game output" >&2
    cat "$scratch/game.out" >&2 2>/dev/null || true
    echo "--- files of the player and of the working directory" >&2
    find "$home" "$run" >&2 2>/dev/null || true
    exit 1
}

(cd "$run" && exec env -u GLIMMERFEN_HOME -u XDG_DATA_HOME -u GAME_SERVICE_URL \
    -u LEADERBOARD_SERVICE_URL -u UPDATE_HOST_URL HOME="$home" TMPDIR="$scratch/tmp" \
    SDL_AUDIODRIVER=dummy "$installed/usr/games/glimmerfen" >"$scratch/game.out" 2>&1) &
game_pid=$!

# Polls `check` (a function) once a second until it succeeds or the deadline passes.
wait_for() {
    local check=$1 started=$SECONDS
    until "$check"; do
        ((SECONDS - started < deadline_seconds)) || return 1
        sleep 1
    done
}

login_window=""
login_shown() {
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its login window showed"
    if xdotool search --name "Glimmerfen Error" >/dev/null 2>&1; then
        fail "the game shows an error instead of its login window"
    fi
    login_window=$(xdotool search --name "Glimmerfen - Login" 2>/dev/null | head -n 1)
    [[ -n "$login_window" ]]
}
service_answers() {
    curl -sS --max-time 5 "http://127.0.0.1:$port/prod/leaderboard?userId=probe" 2>/dev/null |
        grep -q '"success"'
}
wait_for login_shown || fail "no login window"
# The game starts its service, and prints where, before it opens any window.
port=$(sed -n 's|^Game service started at http://127\.0\.0\.1:\([0-9]*\) .*|\1|p' \
    "$scratch/game.out")
[[ -n "$port" ]] || fail "the game did not start its own game service"
wait_for service_answers || fail "the game service did not answer"
grep -qF "with its data in $data/service" "$scratch/game.out" ||
    fail "the game service keeps its data elsewhere than $data/service"
service_pid=$(pgrep -P "$game_pid" | head -n 1 || true)
[[ -n "$service_pid" && $(readlink "/proc/$service_pid/exe" || true) == "$installed/usr/lib/glimmerfen/glimmerfen-service" ]] ||
    fail "the game started a service other than the package's"

xdotool windowfocus --sync "$login_window" key Escape
game_ended() { ! kill -0 "$game_pid" 2>/dev/null; }
service_ended() { ! kill -0 "$service_pid" 2>/dev/null; }
wait_for game_ended || fail "Escape did not close the login window and end the game"
game_pid=""
wait_for service_ended || fail "the game service outlived the game"

for line in "Door sound loaded" "Cash sound loaded"; do
    grep -qF "$line" "$data/logs/debug.log" 2>/dev/null || fail "no \"$line\" in $data/logs/debug.log"
done
leftovers=$(find "$run" -mindepth 1 -not -name config.json)
[[ -z "$leftovers" ]] || fail "the game wrote into its working directory: $leftovers"
echo "Debian package smoke test: the login window shows, the package's game service answers" \
    "on port $port, and the trace files are in $data/logs"
