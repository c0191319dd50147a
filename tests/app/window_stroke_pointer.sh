#!/usr/bin/env bash
# The pointer stays on the screen while the left button is held in PSET: the
# stroke's loop hides it around each pixel it puts and shows it again, and
# the window's frames still have it (the arrow's white inside, at the
# pointer's new place after each move, under a virtual X server).
#
#   window_stroke_pointer.sh PELA
set -euo pipefail

pela=$(realpath "${1:?usage: window_stroke_pointer.sh PELA}")
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_stroke_pointer Xvfb xdotool openbox xwininfo python3
screen_tool=$(realpath "$(dirname "$0")/../support/xvfb_screen.py")
in_scratch_home

fail() {
    echo "window_stroke_pointer: $*" >&2
    [[ -f dump ]] && grep -v '^pixel' dump >&2
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    xdotool mouseup 1 2>/dev/null || true
    exit 1
}

start_virtual_display 1024x768 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

PELA_WINDOW_TEST_DUMP=$work/dump "$pela" </dev/null >out 2>err &
pela_pid=$!
pids+=($pela_pid)
eventually xdotool search --name '^PELA$' >/dev/null || fail "no window"
window=$(xdotool search --name '^PELA$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
xdotool windowsize "$window" 640 400
sleep 0.5

take_dump() {
    rm -f dump
    kill -USR1 "$pela_pid" || fail "pela has ended"
    eventually test -f dump || fail "no dump"
}
# The picture one to one, so that a picture pixel is a screen pixel.
take_dump
grep -qx 'picture 0 0 640 400 whole' dump || fail "the picture lies at $(grep '^picture' dump)"
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")

# The arrow's white inside below its tip: 54 pixels in rows 2..16, columns
# 1..9; the stroke runs along the tip's row and never reaches there.
arrow_inside() {  # X Y (picture pixels)
    python3 "$screen_tool" "$screen_file" count FFFFFF $((left + $1 + 1)) $((top + $2 + 2)) 9 15
}

y=200
xdotool mousemove --window "$window" 100 "$y" sleep 0.3 mousedown 1
for x in 120 140 160 180 200 260 320; do
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.25
    now=$(arrow_inside "$x" "$y")
    if [[ $now -ne 54 ]]; then
        python3 "$screen_tool" "$screen_file" png "$work/seen.png" "$left" "$top" 640 400
        [[ -n ${KEEP_PNG:-} ]] && cp "$work/seen.png" "$KEEP_PNG"
        fail "button held at ($x, $y): $now of the arrow's 54 white pixels show (see $work/seen.png)"
    fi
done
# While the pointer moves on (a step of 2 px every 16 ms, as a hand draws), the
# frames have it too: white in the arrow's rows below the stroke, in nearly
# every look at the screen (a look may fall between a frame's rows).
moves=()
for ((x = 322; x <= 600; x += 2)); do moves+=(mousemove --window "$window" "$x" "$y" sleep 0.016); done
xdotool "${moves[@]}" &
mover=$!
pids+=($mover)
sleep 0.2
seen=0 looks=20
for ((i = 0; i < looks; i++)); do
    now=$(python3 "$screen_tool" "$screen_file" count FFFFFF "$left" $((top + y + 2)) 640 15)
    [[ $now -eq 54 ]] && seen=$((seen + 1))
    sleep 0.08
done
wait "$mover" || true
if [[ $seen -lt $((looks - 2)) ]]; then
    python3 "$screen_tool" "$screen_file" png "$work/seen.png" "$left" "$top" 640 400
    [[ -n ${KEEP_PNG:-} ]] && cp "$work/seen.png" "$KEEP_PNG"
    fail "while the pointer moved with the button held, $seen of $looks looks at the screen show it"
fi
xdotool mouseup 1
sleep 0.3
# The stroke itself shows: white along the row, left of the pointer.
stroke=$(python3 "$screen_tool" "$screen_file" count FFFFFF $((left + 100)) $((top + y)) 500 1)
[[ $stroke -ge 450 ]] || fail "only $stroke pixels of the stroke show"
kill "$pela_pid"
echo "window_stroke_pointer: the pointer shows at each new place while the button is held"
