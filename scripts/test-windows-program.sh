#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh) and runs its end-to-end tests
# under Wine in the desktop session of the caller (scripts/session.sh; one is started
# when there is no DISPLAY), in a Wine prefix made for this run and removed after.
# The Linux build in build/ (BUILD_DIR), when there, is the look to compare with.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/test-windows-common.sh

install_missing wine wine64 osslsigncode x11-utils xdotool wmctrl imagemagick python3-pil
scripts/build-windows.sh
dir=${BUILD_DIR_WINDOWS:-build-windows}

own_session=0
if [ -z "${DISPLAY:-}" ]; then
    source scripts/session.sh
    start_session
    own_session=1
fi
cleanup() {
    remove_wine_prefix
    [ "$own_session" = 1 ] && stop_session
    return 0
}
trap cleanup EXIT
make_wine_prefix tockwell-wine-e2e

linux=${BUILD_DIR:-build}/tockwell
[ -x "$linux" ] || linux=""
cmake -S tests/e2e/wine -B "$dir/e2e" -DTOCKWELL_EXE="$PWD/$dir/Tockwell.exe" \
    -DTOCKWELL_BINARY="${linux:+$PWD/$linux}" >/dev/null
scripts/ctest.sh "$dir/e2e" windows-program --timeout 300
