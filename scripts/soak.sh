#!/usr/bin/env bash
# Weeks of use in minutes (before every release): the real binary under an
# accelerated clock (libfaketime) across the 2027 daylight-saving changes, every
# popup answered by real input; checks every firing against the rules and that
# memory and descriptors stay flat. Two stretches of 20 simulated days at 720
# times the real pace, side by side in two private sessions, about 45 minutes.
# Arguments go to tests/soak/soak.py (--days, --speed, --scale); the log of every
# firing is kept in build/soak/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh test
BUILD_JOBS=${BUILD_JOBS:-4} bash scripts/build.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-soak.XXXXXX")
trap 'rm -rf "$work"' EXIT

stretch() { # number, soak.py arguments...
    local n=$1
    shift
    export TMPDIR=$work/$n
    mkdir -p "$TMPDIR"
    # shellcheck source=session.sh
    source scripts/session.sh
    start_session >/dev/null
    trap stop_session EXIT
    TOCKWELL_BINARY=$PWD/build/tockwell /usr/bin/python3 tests/soak/soak.py --stretch "$n" "$@"
}

(stretch 0 "$@") >"$work/0.out" 2>&1 &
first=$!
(stretch 1 "$@") >"$work/1.out" 2>&1 &
second=$!
rc=0
wait "$first" || rc=1
wait "$second" || rc=1
cat "$work/0.out" "$work/1.out"
exit $rc
