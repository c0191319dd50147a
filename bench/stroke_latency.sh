#!/usr/bin/env bash
# How soon a move shows, from outside the program: `pela` and mtPaint each in
# a virtual X display of their own, the pointer moved in steps through XTest
# (16 ms / 20 px, then 4 ms / 5 px as a 250 Hz mouse), the screen read
# through XShm until the move is drawn there (build/bench/stroke_probe).
# Measures PELA's freehand stroke (PSET, the button held), LINE's and BOX's
# rubber bands (the pointer moved, the band redrawn at the new end or corner),
# zoom's stroke (a cell of the enlarged view painted, 8 px / 4 px steps to stay
# in the view, one picture pixel each) and mtPaint's freehand stroke beside
# them, with the CPU share of each program while it draws, and how soon the
# last move of each row shows with no input after it. Targets: p90 and p99 at
# most mtPaint's, p99 at most 8 ms, the last move within 4 ms, CPU at most
# half of mtPaint's.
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
sweeps() {  # NAME CORNER COLOUR MODE PID ROW [WIDE_STEP NARROW_STEP]
    local wide=${7:-20} narrow=${8:-5}
    "$probe" -d "$DISPLAY" -r "$2" -c "$3" -m "$4" -p "$5" -s "$wide" -i 16 -n "$steps" -y "$6" |
        sed "s/^/$1 16 ms \/ $wide px: /"
    "$probe" -d "$DISPLAY" -r "$2" -c "$3" -m "$4" -p "$5" -s "$narrow" -i 4 -n "$steps" \
        -y $(($6 + 40)) | sed "s/^/$1  4 ms \/  $narrow px: /"
}

# The PEN pull-down's item at window row Y (16 px a row from 16: PSET, LINE,
# BOX, BOXFILL, ...), chosen from the command bar.
pen_tool() {  # WINDOW Y
    xdotool key --window "$1" Escape sleep 0.5 mousemove --window "$1" 24 8 sleep 0.3 click 1 \
        sleep 0.5 mousemove --window "$1" 24 "$2" sleep 0.3 click 1 sleep 0.5
    xdotool mousemove --window "$1" 300 300 sleep 0.5
}

# ZOOM from the command bar, its region at the picture's upper-left corner.
zoom_edit() {  # WINDOW
    xdotool key --window "$1" Escape sleep 0.5 mousemove --window "$1" 340 8 sleep 0.3 click 1 \
        sleep 0.5 mousemove --window "$1" 0 0 sleep 0.3 click 1 sleep 0.8
}

# PELA at its own size, its tool set up by SETUP: pset, line, box or zoom.
pela_run() {  # SETUP NAME COLOUR MODE
    start_x_session || return 1
    work=$(mktemp -d)
    (cd "$work" && PELA_HOME=$work/home exec "$pela" </dev/null >/dev/null 2>&1) &
    local pid=$! window at
    window=$(wait_for_window "$pid" '^PELA$') || { echo "stroke_latency: no window" >&2; return 1; }
    xdotool windowsize "$window" 640 400
    sleep 1
    at=$(corner "$window")
    case $1 in
        line) pen_tool "$window" 40 ;;
        # BOX keeps the pointer right of and below the first corner: on the
        # probe's row the band's top edge follows the pointer.
        box) pen_tool "$window" 56 ;;
        zoom) zoom_edit "$window" ;;
    esac
    if [[ $1 == zoom ]]; then
        # Cells are 4 px wide: rows start 3 px further right, so that the two
        # pixels left of each new place lie in the cell it paints.
        sweeps "$2" "$((${at%,*} + 3)),${at#*,}" "$3" "$4" "$pid" 40 8 4
    else
        sweeps "$2" "$at" "$3" "$4" "$pid" 80
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    stop_x_session
    rm -rf "$work"
}

pela_run pset "PELA PSET stroke" ffffff hold
pela_run line "PELA LINE band  " 0000ff band
pela_run box "PELA BOX band   " 0000ff band
pela_run zoom "PELA zoom stroke" ffffff hold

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
