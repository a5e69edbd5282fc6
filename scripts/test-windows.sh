#!/usr/bin/env bash
# Cross-builds the core and the Windows platform layer with mingw-w64 and runs
# their tests under Wine, in a Wine prefix made for this run and removed after.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for p in g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR_WIN:-build-win}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTOCKWELL_GUI=OFF \
    -DTOCKWELL_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"

export WINEPREFIX
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-wine.XXXXXX")
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
# A warm, persistent server: otherwise the first test can hang.
wineserver -p >/dev/null 2>&1 </dev/null
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
scripts/ctest.sh "$BUILD_DIR" windows --timeout 120
