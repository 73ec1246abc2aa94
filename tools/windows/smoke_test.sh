#!/usr/bin/env bash
# Starts the Windows game from its folder under Wine on a virtual display, with a fresh data folder,
# and passes once its login window shows and the game service it started answers on loopback.
# With a second argument, first runs that check program (tests/gui/dialog_role_windows_check.cpp)
# on the same display, with the folder's DLLs: a game dialog must report the dialog role to
# Windows screen readers.
# Usage: smoke_test.sh WINDOWS_FOLDER [DIALOG_ROLE_CHECK]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/windows_env.sh"
folder=$(cd "$1" && pwd)
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
glimmerfen_wine_prefix
# A Wine server left from the tests (which ran without a display) keeps its desktop without one,
# and a window program started under it dies at once: start on a fresh one, on this display.
wineserver -k 2>/dev/null || true
wineserver -w
scratch=$(mktemp -d)
game_pid=""
finish() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap finish EXIT
mkdir -p "$scratch/home" "$scratch/run"
if [[ -n "${2:-}" ]]; then
    if ! WINEPATH=$(winepath -w "$folder") wine "$2"; then
        echo "Windows smoke test failed: a game dialog does not report the dialog role (above)" >&2
        exit 1
    fi
fi
started=$(date +%s)
(cd "$scratch/run" && GLIMMERFEN_HOME=$(winepath -w "$scratch/home") SDL_AUDIODRIVER=dummy \
    exec wine "$folder/Glimmerfen.exe" >"$scratch/game.out" 2>&1) &
game_pid=$!

# The service writes the port it listens on into a file named "port"; Wine keeps its temporary
# folder inside the prefix.
service_port() {
    local file
    file=$(find "$scratch" "$WINEPREFIX/drive_c/users" -type f -name port -newermt "@$started" 2>/dev/null | head -n 1)
    [[ -n "$file" ]] && tr -dc '0-9' <"$file"
}

login_shown=no
answered=no
for _ in $(seq 1 120); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        echo "The Windows game ended before its login window showed:" >&2
        cat "$scratch/game.out" "$scratch/run/debug.log" >&2 2>/dev/null || true
        exit 1
    fi
    if [[ $login_shown == no ]] && xdotool search --name "Glimmerfen - Login" >/dev/null 2>&1; then
        login_shown=yes
    fi
    port=$(service_port || true)
    if [[ $answered == no && -n "$port" ]] &&
        curl -sS --max-time 5 "http://127.0.0.1:$port/prod/leaderboard?userId=probe" | grep -q '"success"'; then
        answered=yes
    fi
    if [[ $login_shown == yes && $answered == yes ]]; then
        echo "Windows smoke test: the login window shows and the game service answers on port $port"
        exit 0
    fi
    sleep 1
done
echo "Windows smoke test failed: login window shown: $login_shown, service answered: $answered" >&2
cat "$scratch/game.out" "$scratch/run/debug.log" >&2 2>/dev/null || true
exit 1
