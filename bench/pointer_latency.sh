#!/usr/bin/env bash
# How long the pointer's motion takes to reach the window while it sweeps
# over the picture: `pela` runs in a virtual X display of its own (Xvfb,
# 1920 x 1080) with PELA_LATENCY_LOG set, xdotool moves the pointer every
# 10 ms for SECONDS (default 10), and the log holds, for each frame shown,
# how long its first motion waited from the host's event to the frame going
# to the display. Prints the median, p90 and the longest, in ms.
# Targets: p90 at most 8 ms, the longest at most one 60 Hz frame (16.7 ms).
#
#   bench/pointer_latency.sh BUILD_DIR [SECONDS]
set -uo pipefail

build_dir=${1:?usage: pointer_latency.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
pela=$(window_program "$build_dir" pointer_latency) || exit 1

start_x_session || exit 1
work=$(mktemp -d)
log=$work/latency
(cd "$work" && PELA_HOME=$work/home PELA_LATENCY_LOG=$log exec "$pela" </dev/null >/dev/null 2>&1) &
pid=$!
if ! window=$(wait_for_window "$pid" PELA); then
    echo "pointer_latency: no window" >&2
    kill "$pid" 2>/dev/null
    stop_x_session
    rm -rf "$work"
    exit 1
fi
sleep 1
commands=()
for ((i = 0; i < seconds * 100; ++i)); do
    commands+=(mousemove --window "$window" $((640 + (i * 7) % 500)) $((400 + (i * 3) % 300)) sleep 0.01)
done
xdotool "${commands[@]}" >/dev/null 2>&1
sleep 0.5
# CTRL+ESC ends the program, which closes the log.
xdotool keydown ctrl keydown Escape sleep 0.15 keyup Escape keyup ctrl >/dev/null 2>&1
for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
stop_x_session
sort -n "$log" | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "pointer_latency: no frames logged"; exit 1 }
    printf "pointer_latency: %d frames; median %.1f ms, p90 %.1f ms, longest %.1f ms (targets: p90 at most 8, longest at most 16.7)\n",
        NR, v[int((NR + 1) / 2)] / 1000, v[int(NR * 0.9 + 0.5)] / 1000, v[NR] / 1000
}'
status=$?
rm -rf "$work"
exit $status
