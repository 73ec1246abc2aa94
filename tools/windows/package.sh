#!/usr/bin/env bash
# Makes the Windows folder and its zip from a cross build: Glimmerfen.exe, glimmerfen-service.exe,
# every DLL they load that Windows itself does not ship (found by walking their import tables),
# Sounds/, assets/ and version.txt.
# Usage: package.sh BUILD_DIR OUTPUT_FOLDER   (the zip is written beside the folder)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/windows_env.sh"
build=$1
out=$2

# Not the copies of an earlier packaging: the test build keeps its Windows folder inside it, which
# this script empties before it copies.
find_one() {
    find "$build" -type f -iname "$1" -not -path '*/CMakeFiles/*' -not -path '*/dist/*' \
        -print -quit
}
game=$(find_one Glimmerfen.exe)
service=$(find_one glimmerfen-service.exe)
[[ -n "$game" && -n "$service" ]] || { echo "no Glimmerfen.exe or glimmerfen-service.exe in $build" >&2; exit 1; }

rm -rf "$out" "$out.zip"
mkdir -p "$out"
cp "$game" "$out/Glimmerfen.exe"
cp "$service" "$out/glimmerfen-service.exe"

imports() {
    $windows_host-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'
}
# A DLL found in none of these folders is one of Windows' own.
locate_dll() {
    local dir
    for dir in $(windows_dll_dirs); do
        if [[ -f "$dir/$1" ]]; then
            echo "$dir/$1"
            return
        fi
    done
}
pending=("$out/Glimmerfen.exe" "$out/glimmerfen-service.exe")
while [[ ${#pending[@]} -gt 0 ]]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    for dll in $(imports "$binary"); do
        [[ -f "$out/$dll" ]] && continue
        source_dll=$(locate_dll "$dll")
        [[ -n "$source_dll" ]] || continue
        cp "$source_dll" "$out/$dll"
        pending+=("$out/$dll")
    done
done
$windows_host-strip --strip-unneeded "$out"/*.exe "$out"/*.dll

cp -r "$root/Sounds" "$root/assets" "$root/version.txt" "$out/"
(cd "$(dirname "$out")" && zip -qr "$(basename "$out").zip" "$(basename "$out")")
echo "Windows folder: $out"
echo "Zip: $out.zip ($(du -h "$out.zip" | cut -f1))"
