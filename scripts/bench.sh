#!/usr/bin/env bash
# The benchmarks beside their anchors (../shared/anchors), in one run on one machine:
# installs what it needs, builds in Release (build-bench), runs our figures and the
# anchors group by group on the same inputs, and prints one table at the end.
# Usage: bash scripts/bench.sh [look] [json] [ical] [tick] [app] [process]   (default: all)
# Environment: ANCHORS_DIR, BENCH_BUILD_DIR (build-bench), ANCHOR_RUNS (9),
#   BENCH_REPS (5), BENCH_IDLE_SECONDS (60), BENCH_START_RUNS (15).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
anchors=$(cd "${ANCHORS_DIR:-$root/../shared/anchors}" && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
reps=${BENCH_REPS:-5}
py=/usr/bin/python3 # Debian's: Pillow, icalendar, dateutil and Tk come from its packages

sel=("$@")
on() { [ ${#sel[@]} -eq 0 ] && return 0; for s in "${sel[@]}"; do [ "$s" = "$1" ] && return 0; done; return 1; }

# ---- packages (only those missing)
bash "$root/scripts/bootstrap.sh" bench

# ---- builds: ours in Release, the anchors out of tree
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCKWELL_BENCH=ON -DTOCKWELL_GUI=ON \
    -DTOCKWELL_TESTS=OFF -DTOCKWELL_WERROR=ON >/dev/null
ninja -C "$build" -j2
work=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-bench.XXXXXX")
session_up=0
finish() {
    [ "$session_up" = 1 ] && stop_session
    rm -rf "$work"
}
trap finish EXIT
export ANCHOR_TMP=$work ANCHOR_RUNS=${ANCHOR_RUNS:-9} PYTHONDONTWRITEBYTECODE=1
cmake -S "$anchors" -B "$work/build" -DCMAKE_BUILD_TYPE=Release >"$work/anchors-build.log" 2>&1
cmake --build "$work/build" -j2 >>"$work/anchors-build.log" 2>&1 || { cat "$work/anchors-build.log"; exit 1; }

results=$build/bench-results.txt
: >"$results"
say() { echo "$*" | tee -a "$results"; }
keep() { tee -a "$results"; } # anchors' lines and ours, as they come
# Our Google Benchmark binary, medians of BENCH_REPS repetitions, as result lines.
ours_lines() { # binary [filter] (environment passed by the caller)
    local bin=$1 filter=${2:-.} out
    out="$work/$(basename "$bin").json"
    "$bin" --benchmark_filter="$filter" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
        --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>>"$work/bench-stderr.log"
    "$py" "$root/bench/report.py" gbench "$out"
}
ours() { ours_lines "$@" | keep; }

say "# bench run $(date -u +%Y-%m-%dT%H:%M:%SZ) on $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
say "# load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
if on look; then
    "$py" "$anchors/gen_photo.py" | keep
    photo=$work/data/photo_4000x3000.jpg
    TOCKWELL_BENCH_PHOTO=$photo ours "$build/bench/bench_look"
    "$py" "$anchors/tile_pillow.py" | keep
    "$py" "$anchors/backdrop_pillow.py" "$photo" | keep
    "$work/build/backdrop_vips" --threads 1 "$photo" | keep
    # CPU time of the Pillow side too: on a busy machine wall times mislead.
    "$py" "$root/bench/anchor_cpu.py" "$anchors" "$photo" | keep
    say "# load average: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if on json; then
    "$py" "$anchors/gen_store.py" | keep
    TOCKWELL_BENCH_STORE=$work/data/store.json ours "$build/bench/bench_store"
    "$py" "$anchors/json_python.py" | keep
    "$work/build/json_nlohmann" | keep
    say "# load average: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if on ical; then
    "$py" "$anchors/gen_ics.py" | keep
    TZ=UTC TOCKWELL_BENCH_ICS=$work/data/feed.ics ours "$build/bench/bench_ics" 'BM_IcsTotal|BM_IcsParseExpand60d'
    TZ=UTC "$work/build/ical_libical" "$work/data/feed.ics" | keep
    (cd "$anchors" && TZ=UTC "$py" ical_python.py "$work/data/feed.ics") | keep
    # The same feed with its times in a named zone (TZID and its VTIMEZONE).
    "$py" "$root/bench/tzid_feed.py" "$work/data/feed.ics" "$work/data/feed-tzid.ics" | keep
    tzid() { sed -E 's/^(ours|ours_cpu)\.BM_IcsTotal/\1.BM_IcsTotalTzid/; s/^ical\./ical_tzid./'; }
    TZ=UTC TOCKWELL_BENCH_ICS=$work/data/feed-tzid.ics ours_lines "$build/bench/bench_ics" 'BM_IcsTotal' | tzid | keep
    TZ=UTC "$work/build/ical_libical" "$work/data/feed-tzid.ics" | tzid | keep
    (cd "$anchors" && TZ=UTC "$py" ical_python.py "$work/data/feed-tzid.ics") | tzid | keep
    say "# load average: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if on tick; then
    ours "$build/bench/bench_scheduler"
fi
if on app; then
    ours "$build/bench/bench_app"
    say "# load average: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if on process; then
    # A desktop of our own: Xvfb, a window manager, a tray host, a null sound sink.
    # shellcheck source=session.sh
    source "$root/scripts/session.sh"
    start_session >/dev/null
    session_up=1
    "$py" "$root/bench/process_figures.py" "$build/tockwell" "$anchors" "$work/build/footprint_qt" \
        --runs "${BENCH_START_RUNS:-15}" --idle-seconds "${BENCH_IDLE_SECONDS:-60}" | keep
fi
say "# load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

echo
"$py" "$root/bench/report.py" table "$results" | tee "$build/bench-table.md"
echo "(all figures: $results; table: $build/bench-table.md)"
