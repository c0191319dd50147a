#!/usr/bin/env bash
# How soon a move shows, from outside the program: `pela` and mtPaint each in
# a virtual X display of their own, the pointer moved in steps through XTest
# (16 ms / 20 px, then 4 ms / 5 px as a 250 Hz mouse), the screen read
# through XShm until the move is drawn there (build/bench/stroke_probe).
# Measures PELA's freehand stroke (PSET, the button held), LINE's rubber band
# (the pointer moved, the band redrawn at the new end) and
# mtPaint's freehand stroke beside them, with the CPU share of each program
# while it draws. Targets: p90 and p99 at most mtPaint's, p99 at most 8 ms,
# CPU at most half of mtPaint's.
#
#   bench/stroke_latency.sh BUILD_DIR [STEPS]     (STEPS a sweep, default 100)
set -uo pipefail

build_dir=${1:?usage: stroke_latency.sh BUILD_DIR [STEPS]}
steps=${2:-100}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
pela=$(window_program "$build_dir" stroke_latency) || exit 1
probe=$(realpath "$build_dir/bench/stroke_probe")
[[ -x $probe ]] || { echo "stroke_latency: $probe is not built" >&2; exit 1; }

# The upper-left corner of a window's inside, on the screen.
corner() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x "," y }'
}
sweeps() {  # NAME CORNER COLOUR MODE PID ROW
    "$probe" -d "$DISPLAY" -r "$2" -c "$3" -m "$4" -p "$5" -s 20 -i 16 -n "$steps" -y "$6" |
        sed "s/^/$1 16 ms \/ 20 px: /"
    "$probe" -d "$DISPLAY" -r "$2" -c "$3" -m "$4" -p "$5" -s 5 -i 4 -n "$steps" -y $(($6 + 40)) |
        sed "s/^/$1  4 ms \/  5 px: /"
}

# PELA at its own size; a tool is chosen through PEN in the command bar.
pela_run() {  # TOOL_ROW NAME COLOUR MODE
    start_x_session || return 1
    work=$(mktemp -d)
    (cd "$work" && PELA_HOME=$work/home exec "$pela" </dev/null >/dev/null 2>&1) &
    local pid=$! window at
    window=$(wait_for_window "$pid" '^PELA$') || { echo "stroke_latency: no window" >&2; return 1; }
    xdotool windowsize "$window" 640 400
    sleep 1
    at=$(corner "$window")
    if [[ $1 -gt 0 ]]; then
        xdotool key --window "$window" Escape sleep 0.5 mousemove --window "$window" 24 8 \
            sleep 0.3 click 1 sleep 0.5 mousemove --window "$window" 24 "$1" sleep 0.3 click 1 sleep 0.5
        xdotool mousemove --window "$window" 300 300 sleep 0.5
    fi
    sweeps "$2" "$at" "$3" "$4" "$pid" 80
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    stop_x_session
    rm -rf "$work"
}

pela_run 0 "PELA PSET stroke" ffffff hold
pela_run 64 "PELA LINE band  " 0000ff band

if command -v mtpaint >/dev/null && command -v openbox >/dev/null; then
    start_x_session || exit 1
    work=$(mktemp -d)
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    sleep 0.5
    (HOME=$work exec mtpaint </dev/null >/dev/null 2>&1) &
    pid=$!
    window=$(wait_for_window "$pid" mtPaint) || { echo "stroke_latency: no mtPaint" >&2; exit 1; }
    xdotool windowsize "$window" 1000 700 windowmove "$window" 0 0
    toolbar=$(xdotool search --onlyvisible --name 'Settings Toolbar' | head -1)
    [[ -n $toolbar ]] && xdotool windowmove "$toolbar" 1200 600
    sleep 1
    # The paint tool, colour A (red), on its canvas.
    xdotool mousemove 17 98 sleep 0.1 click 1 sleep 0.3 mousemove 1100 300 sleep 0.5
    sweeps "mtPaint stroke  " "226,170" ff0000 hold "$pid" 60
    kill "$pid" "$wm" 2>/dev/null
    wait "$pid" "$wm" 2>/dev/null
    stop_x_session
    rm -rf "$work"
else
    echo "stroke_latency: mtpaint or openbox missing, no peer figures" >&2
fi
