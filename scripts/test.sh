#!/usr/bin/env bash
# Installs what is missing, builds, starts a private desktop session (X server,
# window manager, tray host, sound server) and runs every test: the Linux build,
# the fuzzers for a bounded time, the Windows program and the Windows layer under
# Wine, and the sanitizer builds. Ends with one summary line over all test runs.
set -euo pipefail
cd "$(dirname "$0")/.."
export TOCKWELL_TEST_LOGS
TOCKWELL_TEST_LOGS=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-test-logs.XXXXXX")

scripts/bootstrap.sh test
scripts/build.sh
source scripts/session.sh
trap 'stop_session; rm -rf "$TOCKWELL_TEST_LOGS"' EXIT
start_session
# Every run goes on after a failure, so one report covers them all.
status=0
step() { "$@" || { echo "FAILED: $*"; status=1; }; }
step scripts/ctest.sh build linux --timeout 300
# The fuzz targets for a bounded time each, two at a time (longer by hand:
# tests/fuzz/run.sh 3600 4).
step tests/fuzz/run.sh 20 2
# The Windows program, cross-built and driven under Wine in the same session.
step scripts/test-windows-program.sh
stop_session

# The Windows layer: cross-built and run under Wine.
step scripts/test-windows.sh
# Core and widget tests under ASan + UBSan, the worker hand-over under TSan.
step scripts/test-sanitizers.sh

passed=0 failed=0
for f in "$TOCKWELL_TEST_LOGS"/*.log; do
    line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$f" | tail -n1 || true)
    [ -n "$line" ] || { echo "no test summary in $(basename "$f")"; status=1; continue; }
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad))
    failed=$((failed + bad))
done
echo "all: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit $status
