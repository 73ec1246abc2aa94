#!/usr/bin/env bash
# Plays the game with the Orca screen reader on a display, a window manager, a session bus (with
# its accessibility bus) and a speech-dispatcher of its own, so that it needs nothing of the
# caller's desktop, speaks through no sound card and leaves nothing running.
# Usage: run_orca_speech.sh GLIMMERFEN_PROGRAM [orca_speech.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
game=$1
shift

# Whatever switches the accessibility bridge off in the caller's environment would hide the game.
unset GTK_MODULES NO_AT_BRIDGE DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
[[ "${GTK_A11Y:-}" == none ]] && unset GTK_A11Y
# The caller's speech-dispatcher is never reached: the test names its own to Orca and the game.
unset SPEECHD_ADDRESS SPEECHD_HOST SPEECHD_PORT SPEECHD_SOCKET SPEECHD_CMD
# Play the game alone: its own service, no update host.
unset GAME_SERVICE_URL LEADERBOARD_SERVICE_URL UPDATE_HOST_URL
# The game's voices are mixed as fast as possible into nothing, so no sentence holds the test up.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null SDL_DISKAUDIODELAY=0

exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    dbus-run-session -- /usr/bin/python3 -B "$here/orca_speech.py" --game "$game" "$@"
