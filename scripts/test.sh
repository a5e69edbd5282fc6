#!/usr/bin/env bash
# Installs what is missing, builds, starts a private desktop session (X server,
# window manager, tray host, sound server) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh test
scripts/build.sh
source scripts/session.sh
trap stop_session EXIT
start_session
ctest --test-dir build -j2 --output-on-failure --timeout 300
# The iCalendar reader under libFuzzer for a bounded time (longer by hand: tests/fuzz/run.sh 3600).
tests/fuzz/run.sh 20
stop_session
# The Windows layer: cross-built and run under Wine.
scripts/test-windows.sh
