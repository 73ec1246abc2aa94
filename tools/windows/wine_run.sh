#!/usr/bin/env bash
# Runs a Windows program under Wine with the dependency and mingw runtime DLLs on its search path,
# in a Wine prefix of the Windows build's own (made once, quietly).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/windows_env.sh"
glimmerfen_wine_prefix
exec wine "$@"
