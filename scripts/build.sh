#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR to change it).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOCKWELL_WERROR=$werror "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}"
