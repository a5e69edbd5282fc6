#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds (scripts/build.sh) and
# runs CPack. Leaves build/tockwell_<version>_<arch>.deb (BUILD_DIR to change the folder).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
scripts/bootstrap.sh build
BUILD_DIR=$BUILD_DIR scripts/build.sh
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
ls "$BUILD_DIR"/tockwell_*.deb
