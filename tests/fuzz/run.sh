#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: tests/fuzz/run.sh [seconds per target] [target ...]
#   (default 20 s; every target: ics store version url; run longer by hand, e.g. 3600)
# FUZZ_BUILD_DIR sets the build folder (default build-fuzz). New inputs go to a
# temporary folder; the committed seed corpora are only read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ics store version url)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=$(command -v clang++ || command -v clang++-14)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TZ=${TZ:-Europe/Berlin}
status=0
for t in "${targets[@]}"; do
    mkdir -p "$work/$t"
    dict=()
    [ -f "$here/corpus/$t.dict" ] && dict=(-dict="$here/corpus/$t.dict")
    echo "== fuzz $t: $seconds s"
    if ! "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
        "${dict[@]}" -print_final_stats=1 -artifact_prefix="$work/" "$work/$t" "$here/corpus/$t" >"$work/$t.log" 2>&1; then
        status=1
        tail -n 60 "$work/$t.log"
        for crash in "$work"/crash-* "$work"/timeout-* "$work"/oom-*; do
            [ -f "$crash" ] && { echo "-- $crash:"; head -c 2000 "$crash" | od -c | head -40; }
        done
    else
        grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" | tail -n 2
    fi
done
exit $status
