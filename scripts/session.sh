# Sourced by the test command: a private desktop session for the end-to-end tests.
# start_session: Xvfb, openbox, a tray host (wmdocker), PulseAudio with a null sink.
# stop_session: stops them by process id, in reverse order.

SESSION_PIDS=()

_wait_for() { # seconds, command...
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

start_session() {
    SESSION_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tockwell-session.XXXXXX")
    mkdir -p -m 700 "$SESSION_DIR/run" "$SESSION_DIR/home"
    export SESSION_DIR
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$SESSION_DIR/display" \
        >"$SESSION_DIR/xvfb.log" 2>&1 &
    SESSION_PIDS+=($!)
    _wait_for 10 test -s "$SESSION_DIR/display" || { echo "Xvfb did not start"; return 1; }
    export DISPLAY=":$(head -n1 "$SESSION_DIR/display")"

    openbox --sm-disable >"$SESSION_DIR/openbox.log" 2>&1 &
    SESSION_PIDS+=($!)
    _wait_for 10 wmctrl -m || { echo "openbox did not start"; return 1; }

    wmdocker >"$SESSION_DIR/wmdocker.log" 2>&1 &
    SESSION_PIDS+=($!)
    _wait_for 10 /usr/bin/python3 "$root/tests/e2e/tools/tray_owner.py" || { echo "no tray host"; return 1; }

    HOME="$SESSION_DIR/home" XDG_RUNTIME_DIR="$SESSION_DIR/run" \
        pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n --use-pid-file=no \
        --load="module-native-protocol-unix auth-anonymous=1 socket=$SESSION_DIR/run/pulse.sock" \
        --load="module-null-sink sink_name=test_sink rate=48000" \
        --load="module-always-sink" >"$SESSION_DIR/pulse.log" 2>&1 &
    SESSION_PIDS+=($!)
    export PULSE_SERVER="unix:$SESSION_DIR/run/pulse.sock"
    _wait_for 10 pactl info || { echo "PulseAudio did not start"; cat "$SESSION_DIR/pulse.log"; return 1; }
    pactl set-default-sink test_sink >/dev/null 2>&1 || true
    unset DBUS_SESSION_BUS_ADDRESS
    echo "session: DISPLAY=$DISPLAY PULSE_SERVER=$PULSE_SERVER"
}

stop_session() {
    local i
    for ((i = ${#SESSION_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${SESSION_PIDS[$i]}" 2>/dev/null || true
        wait "${SESSION_PIDS[$i]}" 2>/dev/null || true
    done
    SESSION_PIDS=()
    [ -n "${SESSION_DIR:-}" ] && rm -rf "$SESSION_DIR"
}
