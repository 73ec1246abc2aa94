#!/usr/bin/env bash
# The Debian package's part of the test command: makes the package from the build folder's
# programs (tools/package_deb.sh), checks it as Debian checks packages (lintian: an error fails;
# the menu entry with desktop-file-validate, the AppStream data with appstreamcli), and starts the
# game from it (tools/deb_smoke_test.sh).
# Usage: test_deb.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
"$root/tools/package_deb.sh" "$@"
deb=$root/dist/glimmerfen_$(tr -d '[:space:]' <"$root/version.txt")_amd64.deb

lintian --fail-on error --info "$deb"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
desktop-file-validate "$unpacked"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$unpacked"/usr/share/metainfo/*.metainfo.xml

"$root/tools/deb_smoke_test.sh" "$deb"
echo "Debian package made, checked and started in $((SECONDS - started)) s"
