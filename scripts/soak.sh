#!/usr/bin/env bash
# Weeks of use in minutes (before every release): the real binary under an
# accelerated clock (libfaketime) across the 2027 daylight-saving changes, every
# popup answered by real input; checks every firing against the rules and that
# memory and descriptors stay flat. Two stretches of 20 simulated days at 1,440
# times the real pace, about 45 minutes. Arguments go to tests/soak/soak.py (--days, --speed, --scale).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh test
BUILD_JOBS=${BUILD_JOBS:-4} bash scripts/build.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-soak.XXXXXX")
export TMPDIR=$work
# shellcheck source=session.sh
source scripts/session.sh
start_session >/dev/null
trap 'stop_session; rm -rf "$work"' EXIT
TOCKWELL_BINARY=$PWD/build/tockwell /usr/bin/python3 tests/soak/soak.py "$@"
