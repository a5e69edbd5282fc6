#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
# Usage: tests/fuzz/run.sh [seconds per target] [cores] [target ...]
#   (default 20 s on 1 core; every target: ics store version url tzif http; run
#   longer by hand, e.g. 3600 4). With more cores, that many targets run at once.
# Prints each target's executions. FUZZ_BUILD_DIR sets the build folder (default
# build-fuzz). New inputs and every scratch file go to one temporary folder,
# removed however the run ends; the committed seed corpora are only read.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
cores=${2:-1}
shift 2 || shift $# || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ics store version url tzif http)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
cxx=$(command -v clang++ || command -v clang++-14)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$cores" >/dev/null
shm=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && shm=/dev/shm
work=$(mktemp -d "$shm/tockwell-fuzz.XXXXXX")
pids=()
finish() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM
export TZ=${TZ:-Europe/Berlin} TOCKWELL_FUZZ_SCRATCH=$work/scratch
mkdir -p "$TOCKWELL_FUZZ_SCRATCH"

start() { # target: the fuzzer in the background, its process id in pid_of
    local t=$1 dict=()
    mkdir -p "$work/$t" "$work/$t.artifacts"
    [ -f "$here/corpus/$t.dict" ] && dict=(-dict="$here/corpus/$t.dict")
    "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
        "${dict[@]}" -print_final_stats=1 -artifact_prefix="$work/$t.artifacts/" "$work/$t" "$here/corpus/$t" \
        >"$work/$t.log" 2>&1 &
    pid_of[$!]=$t
    pids+=($!)
}
reap() { # waits for one fuzzer and keeps its exit status
    local done_pid rc=0
    wait -n -p done_pid || rc=$?
    rc_of[${pid_of[$done_pid]}]=$rc
}

declare -A pid_of=() rc_of=()
echo "== fuzz ${targets[*]}: $seconds s each, $cores at a time"
for t in "${targets[@]}"; do
    [ $((${#pid_of[@]} - ${#rc_of[@]})) -ge "$cores" ] && reap
    start "$t"
done
while [ ${#rc_of[@]} -lt ${#targets[@]} ]; do reap; done
pids=()
status=0
for t in "${targets[@]}"; do
    runs=$(grep -E '^stat::number_of_executed_units' "$work/$t.log" | tail -n 1 | awk '{print $2}')
    if [ "${rc_of[$t]}" != 0 ]; then
        status=1
        echo "-- $t FAILED after ${runs:-?} executions:"
        tail -n 60 "$work/$t.log"
        for crash in "$work/$t.artifacts"/*; do
            [ -f "$crash" ] && { echo "-- $crash:"; head -c 2000 "$crash" | od -c | head -40; }
        done
    else
        echo "-- $t: ${runs:-?} executions, no finding"
    fi
done
exit $status
