#!/usr/bin/env bash
# ctest over one build folder, its output kept for the test command's summary.
# Usage: scripts/ctest.sh BUILD_DIR NAME [ctest options]
set -euo pipefail
dir=$1 name=$2
shift 2
log=${TOCKWELL_TEST_LOGS:-${TMPDIR:-/tmp}}/$name.log
mkdir -p "$(dirname "$log")"
set -o pipefail
ctest --test-dir "$dir" -j2 --output-on-failure "$@" 2>&1 | tee "$log"
