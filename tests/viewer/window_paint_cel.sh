#!/usr/bin/env bash
# The loop from the doll to the painter and back in the real window under a
# virtual X server, driven with xdotool as a user would: E over the ribbon
# opens it in the painter (the title names it and its set), ten clicks paint
# it, CTRL+S and y save it back with its offsets and every other byte,
# CTRL+K shows the set again with the change, ESC leaves, CTRL+ESC ends.
# SHIFT+F12 keeps a picture of each screen in $PELA_JOURNEY_SHOTS when set.
#
#   window_paint_cel.sh PELA FIXTURES
set -euo pipefail

pela=$(realpath "${1:?usage: window_paint_cel.sh PELA FIXTURES}")
fixtures=$(realpath "${2:?usage: window_paint_cel.sh PELA FIXTURES}")
shots=${PELA_JOURNEY_SHOTS:-}
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_paint_cel Xvfb xdotool openbox
in_scratch_home

fail() {
    echo "window_paint_cel: $*" >&2
    echo "title: $(xdotool getwindowname "${window:-0}" 2>/dev/null)" >&2
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    exit 1
}

start_virtual_display 1600x1200 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

cp -r "$fixtures/doll" doll
"$pela" --view "$work/doll/DOLL.CNF" </dev/null >out 2>err &
pela_pid=$!
pids+=($pela_pid)
eventually xdotool search --name '^PELA' >/dev/null || fail "no window"
window=$(xdotool search --name '^PELA' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.5

# The window shows the 640 x 400 screen twice as large: a picture pixel is
# the window's 2x + 1.
at() { xdotool mousemove --window "$window" $((2 * $1 + 1)) $((2 * $2 + 1)); sleep 0.15; }
key() { xdotool key "$1"; sleep 0.3; }
title_has() { xdotool getwindowname "$window" | grep -qF -- "$1"; }
shot=0
keep_screen() {
    [[ -n $shots ]] || return 0
    shot=$((shot + 1))
    key shift+F12
    local saved
    saved_file() { saved=$(find "$work" -name "PELA000$shot.PNG" | head -1); [[ -n $saved ]]; }
    eventually saved_file || fail "SHIFT+F12 saved no picture"
    cp "$saved" "$shots/journey-$shot-$1.png"
}

keep_screen viewer
at 484 85
key e
eventually title_has "RIBBON.CEL (DOLL.CNF, SET 0)" || fail "E opened no cel"
key 6
at 480 86
for x in 480 481 482 483 484 485 486 487 488 489; do
    at "$x" 86
    xdotool click 1
    sleep 0.1
done
keep_screen painted
key ctrl+s
sleep 0.5
keep_screen asked
key y
expected() {
    head -c 56 "$fixtures/doll/RIBBON.CEL"
    printf '\x06\x66\x66\x66\x66\x60'
    tail -c +63 "$fixtures/doll/RIBBON.CEL"
}
saved_as_expected() { expected | cmp -s - doll/RIBBON.CEL; }
eventually saved_as_expected || fail "RIBBON.CEL is not the painted ribbon: $(od -An -tx1 doll/RIBBON.CEL | head -5)"
key ctrl+k
sleep 0.5
keep_screen back
# ESC leaves the viewer (nothing was moved), CTRL+ESC ends the program.
key Escape
key ctrl+Escape
ended() { ! kill -0 "$pela_pid" 2>/dev/null; }
eventually ended || fail "the program did not end"
cmp -s doll/DOLL.CNF "$fixtures/doll/DOLL.CNF" || fail "the CNF changed"
[[ ! -s err ]] || fail "pela wrote to stderr"
