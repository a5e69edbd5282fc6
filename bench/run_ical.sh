#!/usr/bin/env bash
# The iCalendar benchmark beside its anchors (libical and Python icalendar), in one
# run on one feed. Needs libical-dev, python3-icalendar and python3-dateutil.
# Usage: bench/run_ical.sh   (BENCH_BUILD_DIR, default build-bench-ical; ANCHOR_RUNS)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
anchors=${ANCHORS_DIR:-$root/../shared/anchors}
build=${BENCH_BUILD_DIR:-$root/build-bench-ical}
work=$(mktemp -d "${TMPDIR:-/tmp}/ical-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ANCHOR_TMP=$work ANCHOR_RUNS=${ANCHOR_RUNS:-9}
py=/usr/bin/python3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCKWELL_BENCH=ON -DTOCKWELL_GUI=OFF \
    -DTOCKWELL_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_ics >/dev/null
cc -O2 -D_POSIX_C_SOURCE=200809L -I"$anchors" "$anchors/ical_libical.c" -o "$work/ical_libical" \
    $(pkg-config --cflags --libs libical)

mkdir -p "$work/data"
"$py" "$anchors/gen_ics.py" "$work/data/feed.ics"
echo "# load: $(cut -d' ' -f1-3 /proc/loadavg)"
TZ=UTC TOCKWELL_BENCH_ICS="$work/data/feed.ics" "$build/bench/bench_ics" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=1 2>/dev/null | grep -E "median|occurrences|^-|^Bench"
TZ=UTC "$work/ical_libical" "$work/data/feed.ics"
(cd "$anchors" && TZ=UTC "$py" ical_python.py "$work/data/feed.ics")
echo "# load: $(cut -d' ' -f1-3 /proc/loadavg)"
