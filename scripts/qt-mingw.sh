#!/usr/bin/env bash
# Prints the folder of the static Qt 6 for mingw-w64 that Tockwell.exe links against,
# providing it first when needed. The folder is a cache outside the checkout, keyed by
# the recipe (scripts/build-qt6-mingw-static.sh): a changed recipe makes a new one.
# A prebuilt archive of exactly that recipe is unpacked when there is one
# ($TOCKWELL_QT_ARCHIVE, or ../shared/toolchains/ beside the checkout); otherwise the
# recipe builds it from Debian's source, once (about 40 minutes on 2 cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
recipe="$root/scripts/build-qt6-mingw-static.sh"
key=$(sha256sum "$recipe" | cut -c1-12)
cache=${TOCKWELL_QT_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/tockwell}/qt6-mingw-static-$key
if [ -f "$cache/qt6-mingw-static/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    echo "$cache/qt6-mingw-static"
    exit 0
fi

archive=${TOCKWELL_QT_ARCHIVE:-}
if [ -z "$archive" ]; then
    archive=$(ls "$root"/../shared/toolchains/qt6-mingw-static-*.tar.xz 2>/dev/null | tail -n1 || true)
fi
mkdir -p "$(dirname "$cache")"
# Unpack or build beside the cache folder, then rename: an interrupted run leaves no half cache.
tmp=$(mktemp -d "$(dirname "$cache")/.qt6-mingw.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
if [ -n "$archive" ] && [ -f "$archive" ]; then
    echo "Unpacking the static Qt from $archive" >&2
    tar -xJf "$archive" -C "$tmp"
else
    echo "Building the static Qt for mingw-w64 from source (once; about 40 minutes on 2 cores)" >&2
    "$recipe" "$tmp/out" >&2
    tar -xJf "$tmp"/out/qt6-mingw-static-*.tar.xz -C "$tmp"
    rm -rf "$tmp/out"
fi
[ -f "$tmp/qt6-mingw-static/lib/cmake/Qt6/qt.toolchain.cmake" ] || { echo "no Qt in the archive" >&2; exit 1; }
rm -rf "$cache"
mv "$tmp" "$cache"
trap - EXIT
echo "$cache/qt6-mingw-static"
