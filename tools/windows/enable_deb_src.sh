#!/usr/bin/env bash
# The Windows libraries are built from Debian's source packages: add a deb-src entry for every
# Debian archive the machine already uses (same mirrors and suites), then refresh the lists.
# Does nothing when source packages are already known.
set -euo pipefail
if apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Package:'; then
    exit 0
fi
as_root=()
[[ $(id -u) -ne 0 ]] && as_root=(sudo)
target=/etc/apt/sources.list.d/glimmerfen-deb-src
entries=""
for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" && "$file" != "$target.sources" ]] && grep -q debian "$file" || continue
    entries+=$(sed -n '/^Types:/,/^$/p' "$file" | sed 's/^Types:.*/Types: deb-src/')$'\n\n'
done
if [[ -n "$entries" ]]; then
    printf '%s' "$entries" | "${as_root[@]}" tee "$target.sources" >/dev/null
else
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | grep '^deb .*debian' |
        sed 's/^deb /deb-src /' | "${as_root[@]}" tee "$target.list" >/dev/null
fi
"${as_root[@]}" apt-get update -qq
