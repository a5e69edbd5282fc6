#!/usr/bin/env bash
# Builds the iCalendar fuzz target with clang and runs it for a bounded time.
# Usage: tests/fuzz/run.sh [seconds]   (default 20; run longer by hand, e.g. 3600)
# FUZZ_BUILD_DIR sets the build folder (default build-fuzz). New inputs go to a
# temporary folder; the committed seed corpus is only read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=$(command -v clang++ || command -v clang++-14)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/ics-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=${TZ:-Europe/Berlin}
"$build/ics_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -dict="$here/ics.dict" -print_final_stats=1 "$work" "$here/corpus" 2>&1 | tail -n 12
