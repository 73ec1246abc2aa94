#!/usr/bin/env bash
# Makes dist/glimmerfen_<version>_amd64.deb with Debian's own tools (dpkg-deb, dpkg-shlibdeps):
# the game's install rules (`cmake --install --component game`) from an optimised build, stripped,
# the copyright and changelog Debian policy asks for, and Depends computed from the programs'
# shared libraries. The version is version.txt's; packaging/deb/changelog and the AppStream data
# must have an entry for it.
# Usage: package_deb.sh [BUILD_DIR]   (default build/, configured as tools/build.sh does when new;
#        only the game and its service are built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
packaging=$root/packaging/deb
dist=$root/dist

version=$(tr -d '[:space:]' <"$root/version.txt")
if [[ ! $version =~ ^[0-9][A-Za-z0-9.+~]*$ ]]; then
    echo "version.txt holds \"$version\", which is not a Debian version" >&2
    exit 1
fi
logged=$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)
if [[ $logged != "$version" ]]; then
    echo "version.txt says $version, the newest entry of packaging/deb/changelog $logged:" \
        "add an entry saying what changed for players" >&2
    exit 1
fi
# Software centres list the releases from the AppStream data.
if ! grep -q "<release version=\"$version\"" "$root"/packaging/linux/*.metainfo.xml; then
    echo "packaging/linux's metainfo file has no <release> for $version: add one" >&2
    exit 1
fi

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [[ $build_type != Release && $build_type != RelWithDebInfo ]]; then
    echo "$build is a \"$build_type\" build; players get an optimised one (Release or RelWithDebInfo)" >&2
    exit 1
fi
cmake --build "$build" -j "$(nproc)" --target glimmerfen glimmerfen-service

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Laid out as dpkg-shlibdeps expects a package being built: debian/<package>.
stage=$work/debian/glimmerfen
cmake --install "$build" --component game --prefix "$stage/usr" >/dev/null
programs=("$stage/usr/games/glimmerfen" "$stage/usr/lib/glimmerfen/glimmerfen-service")
# As Debian's own packages are stripped: no symbols, no debugging data, no compiler notes.
strip --remove-section=.comment --remove-section=.note "${programs[@]}"

doc=$stage/usr/share/doc/glimmerfen
install -D -m 644 "$packaging/copyright" "$doc/copyright"
gzip -9n -c "$packaging/changelog" >"$doc/changelog.gz"
gzip -9n "$stage/usr/share/man/man6/glimmerfen.6"

# dpkg-shlibdeps reads the package's name from a debian/control of a source package, and knows
# the package's root by its DEBIAN folder.
mkdir "$stage/DEBIAN"
printf 'Source: glimmerfen\n\nPackage: glimmerfen\nArchitecture: amd64\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/glimmerfen/usr/games/glimmerfen \
    debian/glimmerfen/usr/lib/glimmerfen/glimmerfen-service | sed -n 's/^shlibs:Depends=//p')

# Whatever the builder's umask, as Debian policy has them: programs 755, the rest 644.
chmod 755 "$stage"
find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
chmod 755 "${programs[@]}"

installed_size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@DEPENDS@/$depends/" "$packaging/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$stage/DEBIAN/md5sums"
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

# The same sources make the same package: every time stamp is the changelog entry's.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$dist"
deb=$dist/glimmerfen_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "Debian package: $deb ($(du -h "$deb" | cut -f1))"
