#!/usr/bin/env bash
# Cross-builds the core and the Windows platform layer with mingw-w64 and runs
# their tests under Wine, in a Wine prefix made for this run and removed after.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-windows-common.sh

install_missing g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64

BUILD_DIR=${BUILD_DIR_WIN:-build-win}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTOCKWELL_GUI=OFF \
    -DTOCKWELL_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}"

trap remove_wine_prefix EXIT
make_wine_prefix tockwell-wine
# A warm, persistent server: otherwise the first test can hang.
wineserver -p >/dev/null 2>&1 </dev/null
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1
scripts/ctest.sh "$BUILD_DIR" windows --timeout 120
