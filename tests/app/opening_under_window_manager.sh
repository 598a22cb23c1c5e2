#!/usr/bin/env bash
# Starts the window Folivane 20 times on a virtual X server under a real window manager
# (openbox) and has window_manager_probe watch each start: the window must show at once where it
# stays, centred on the work area, its client area 632 px high on a 1280 x 1024 screen, and the
# program must end with status 0 when the window is closed.
# Usage: opening_under_window_manager.sh FOLIVANE PROBE
set -euo pipefail
folivane=$1
probe=$2
starts=20
for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "no $tool (scripts/setup.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=:$(head -n1 "$work/display")
HOME=$work openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it has claimed the screen's hints.
for _ in $(seq 200); do
    [ "$("$probe" --wm-ready 2>/dev/null || true)" = ready ] && break
    sleep 0.05
done

failed=0
for n in $(seq "$starts"); do
    QT_QPA_PLATFORM=xcb "$folivane" >"$work/folivane.log" 2>&1 &
    app=$!
    if ! out=$("$probe" 632); then
        echo "start $n:"; echo "$out"
        failed=$((failed + 1))
    fi
    # Closed by the probe: the program ends at once; one that does not is ended here.
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
    kill "$app" 2>/dev/null || true
    status=0
    wait "$app" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "start $n: Folivane ended with status $status"; cat "$work/folivane.log"
        failed=$((failed + 1))
    fi
done
echo "$((starts - failed)) of $starts starts opened centred, in place, and closed with status 0"
[ "$failed" -eq 0 ]
