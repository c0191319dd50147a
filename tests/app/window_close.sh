#!/usr/bin/env bash
# The window under a virtual X server of 1366 x 768 with a window manager.
# The first window is the largest fit of that desktop (fractional, since 2x
# would not fit). Closing the window asks the QUIT question at once wherever
# the program is (the main screen, a pull-down menu, a file-name prompt),
# once however often it is clicked; no brings the picture back at once
# (after the answer's own pause), with a key or the right button, and the
# screen under the question is given back as it was.
#
#   window_close.sh PELA
set -euo pipefail

pela=$(realpath "${1:?usage: window_close.sh PELA}")
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_close Xvfb xdotool openbox xwininfo python3
screen_tool=$(realpath "$(dirname "$0")/../support/xvfb_screen.py")
in_scratch_home

fail() {
    echo "window_close: $*" >&2
    [[ -f dump ]] && grep -v '^pixel' dump >&2
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    exit 1
}

start_virtual_display 1366x768 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

PELA_WINDOW_TEST_DUMP=$work/dump "$pela" </dev/null >out 2>err &
pela_pid=$!
pids+=($pela_pid)
eventually xdotool search --name '^PELA$' >/dev/null || fail "no window"
window=$(xdotool search --name '^PELA$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.5

take_dump() {
    rm -f dump
    kill -USR1 "$pela_pid" || fail "pela has ended"
    eventually test -f dump || fail "no dump"
}
question_shown() { take_dump && grep -q '^text 1 .*(y/n)?' dump; }
question_gone() { take_dump && ! grep -q '^text 1 .*(y/n)?' dump; }

# The first window: 768 rows less a title bar leave 736, and 1177 x 736 is
# the largest fit of the picture's shape.
take_dump
grep -qx 'window 1177 736' dump || fail "the first window is $(grep '^window' dump)"

# Where the window's picture lies on the screen.
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
# Bright pixels in the window: the drawing, the info window, the pointer.
bright() { python3 "$screen_tool" "$screen_file" count FFFFFF "$left" "$top" "$width" "$height"; }

# Something to see: a few points drawn with PSET, then the pointer put aside.
for x in 300 340 380 420; do
    xdotool mousemove --window "$window" "$x" 400 click 1
    sleep 0.15
done
xdotool mousemove --window "$window" 600 500
sleep 0.5
picture=$(bright)
[[ $picture -gt 0 ]] || fail "nothing drawn shows"

# Answers no by ANSWER (a key or a right click): within the answer's own
# pause of 0.3 s and a frame or two the picture is back, without moving the
# mouse.
answer_no_and_see_picture() {
    eventually question_shown || fail "closing asked nothing"
    sleep 0.2
    $1
    sleep 0.5
    local now
    now=$(bright)
    [[ $now -eq $picture ]] || fail "0.5 s after the answer ($1) $now bright pixels show, not $picture"
}
xdotool key alt+F4
answer_no_and_see_picture "xdotool key n"
xdotool key alt+F4
answer_no_and_see_picture "xdotool click 3"

# Three quick clicks on the close button ask once.
xdotool key alt+F4 key alt+F4 key alt+F4
answer_no_and_see_picture "xdotool key n"
sleep 0.5
question_gone || fail "a second question came after three quick closes"

# In a pull-down menu (ESC opens the command menu): asked at once; no gives
# the menu back as it was.
xdotool key Escape
sleep 0.5
take_dump
menu=$(grep '^text 0' dump)
xdotool key alt+F4
eventually question_shown || fail "closing asked nothing in the command menu"
xdotool key n
eventually question_gone || fail "the question stayed"
# (The question's own screen is cleared before the menu is given back.)
menu_back() { take_dump && [[ "$(grep '^text 0' dump)" == "$menu" ]]; }
eventually menu_back || fail "the menu came back as '$(grep '^text 0' dump)', not '$menu'"

# Yes ends the program, from the menu.
xdotool key alt+F4
eventually question_shown || fail "closing asked nothing the second time in the menu"
xdotool key y
eventually bash -c "! kill -0 $pela_pid 2>/dev/null" || fail "pela did not end after yes"
status=0
wait "$pela_pid" || status=$?
[[ $status -eq 0 ]] || fail "pela ended with status $status"
echo "window_close: closing asked at once, once, and no gave the screen back"
