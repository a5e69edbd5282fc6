#!/usr/bin/env bash
# Glass tile and backdrop benchmarks beside their anchors (Pillow, libvips at one
# thread and at the default), in one run on one photo. Needs python3-pil and
# libvips-dev (the anchors' README lists the rest).
# Usage: bench/run_look.sh   (BENCH_BUILD_DIR, default build-bench-look; ANCHOR_RUNS)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
anchors=${ANCHORS_DIR:-$root/../shared/anchors}
build=${BENCH_BUILD_DIR:-$root/build-bench-look}
work=$(mktemp -d "${TMPDIR:-/tmp}/look-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export ANCHOR_TMP=$work ANCHOR_RUNS=${ANCHOR_RUNS:-9}
py=/usr/bin/python3

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCKWELL_BENCH=ON -DTOCKWELL_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_look >/dev/null
cmake -S "$anchors" -B "$work/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" --target backdrop_vips >/dev/null

(cd "$anchors" && "$py" gen_photo.py >/dev/null)
photo=$work/data/photo_4000x3000.jpg
echo "# load: $(cut -d' ' -f1-3 /proc/loadavg)"
TOCKWELL_BENCH_PHOTO=$photo "$build/bench/bench_look" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "median|^-|^Bench"
(cd "$anchors" && "$py" tile_pillow.py | grep -v "^#")
(cd "$anchors" && "$py" backdrop_pillow.py "$photo" | grep -v "^#")
"$work/build/backdrop_vips" --threads 1 "$photo" | grep -v "^#"
# On a busy machine wall times mislead; CPU times of both sides (ours: the CPU column).
"$py" "$root/bench/anchor_cpu.py" "$anchors" "$photo"
echo "# load: $(cut -d' ' -f1-3 /proc/loadavg)"
