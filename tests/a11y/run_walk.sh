#!/usr/bin/env bash
# Walks the game's windows through the screen reader's interface: a display, a window manager
# and a session bus of its own (the accessibility bus starts on it), so that it needs nothing of
# the caller's desktop and leaves nothing running.
# Usage: run_walk.sh GLIMMERFEN_PROGRAM [walk.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$1
shift

# Whatever switches the accessibility bridge off in the caller's environment would hide the game.
unset GTK_MODULES NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
[[ "${GTK_A11Y:-}" == none ]] && unset GTK_A11Y
# Play the game alone: its own service, no update host.
unset GAME_SERVICE_URL LEADERBOARD_SERVICE_URL UPDATE_HOST_URL
# Speech and music are mixed as fast as possible into nothing, so no sentence holds the walk up.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0

exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    dbus-run-session -- /usr/bin/python3 -B "$here/walk.py" --game "$game" "$@"
