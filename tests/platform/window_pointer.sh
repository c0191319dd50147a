#!/usr/bin/env bash
# The window under a virtual X server with a window manager: the host pointer
# is moved and clicked at known window places at 1x, 2x, letterboxed, at a
# fractional scale and in full screen, and the pixels the program drew (PSET,
# the first tool) must be the ones under the pointer, also for a press that
# comes in the same moment as the move (a tap). Clicks on the border
# draw nothing; a stroke begun on the picture goes on past its edge; F11,
# Shift+F11 and F12 keep the pointer on its pixel; the QUIT question's beep
# prints nothing without a sound device, and nothing else reaches stderr.
#
# The window writes the pointer, its layout and every drawn pixel to
# $PELA_WINDOW_TEST_DUMP when it gets SIGUSR1 (tests only).
#
#   window_pointer.sh PELA
set -euo pipefail

pela=$(realpath "${1:?usage: window_pointer.sh PELA}")
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_pointer Xvfb xdotool openbox
in_scratch_home

fail() {
    echo "window_pointer: $*" >&2
    [[ -f dump ]] && head -4 dump >&2
    xdotool getmouselocation >&2 || true
    xwininfo -id "${window:-0}" 2>/dev/null | grep -E "Absolute|Width|Height" >&2 || true
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    exit 1
}


start_virtual_display 1600x1200 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

PELA_WINDOW_TEST_DUMP=$work/dump "$pela" </dev/null >out 2>err &
pela_pid=$!
pids+=($pela_pid)
eventually xdotool search --name '^PELA$' >/dev/null || fail "no window"
window=$(xdotool search --name '^PELA$' | head -1)

take_dump() {
    rm -f dump
    kill -USR1 "$pela_pid" || fail "pela has ended"
    eventually test -f dump || fail "no dump"
}
drawn() { awk '/^pixel / {print $2 "," $3}' dump | sort; }
# Waits until the dump's line for FIELD reads VALUE.
expect_line() {
    local want=$1
    has_line() { take_dump && grep -qx "$want" dump; }
    eventually has_line || fail "expected '$want', got '$(grep "^${want%% *} " dump)'"
}
move() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.2
}
key() {
    xdotool key "$1"
    sleep 0.3
}

# Clicks at window X Y (or where the pointer is, with "here") and checks the
# pixels that the click added: PIXELS ("x,y" ..., or nothing for none).
click_draws() {
    local place=$1
    shift
    take_dump
    drawn >before
    if [[ $place != here ]]; then move ${place/,/ }; fi
    xdotool click 1
    sleep 0.3
    expect_added "$place" "$@"
}
# The same with the move and the press in one go, as a tap on a touch
# screen comes: only the pixel tapped is drawn, no line from the old place.
tap_draws() {
    local place=$1
    shift
    take_dump
    drawn >before
    xdotool mousemove --window "$window" ${place/,/ } mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.3
    expect_added "tap $place" "$@"
}
expect_added() {
    local place=$1
    shift
    local want got
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    new_pixels() { take_dump && drawn | comm -13 before - >added && [[ -s added || -z $want ]]; }
    eventually new_pixels || true
    got=$(cat added)
    [[ $got == "$want" ]] || fail "click at $place ($(head -1 dump)) drew [${got//$'\n'/ }], expected [$*]"
}

# The first window: the largest whole scale that fits the desktop.
expect_line "window 1280 800"
expect_line "picture 0 0 1280 800 whole"
click_draws 301,201 150,100
click_draws 0,0 0,0
click_draws 1279,799 639,399
tap_draws 601,401 300,200
tap_draws 41,761 20,380
tap_draws 1201,41 600,20

# Once its size.
xdotool windowsize "$window" 640 400
expect_line "picture 0 0 640 400 whole"
click_draws 10,20 10,20
click_draws 639,0 639,0
click_draws 638,398 638,398

# Letterboxed at 2x: 110 columns of border each side.
xdotool windowsize "$window" 1500 800
expect_line "picture 110 0 1280 800 whole"
click_draws 171,81 30,40
click_draws 50,400
click_draws 1450,10
move 50 400
take_dump
grep -qx "host-cursor shown" dump || fail "over the border the host cursor is hidden"
grep -q "^pointer .* hidden$" dump || fail "over the border the program's pointer is drawn"
move 171 81
expect_line "host-cursor hidden"
# A press on the border that moves onto the picture draws nothing.
take_dump
drawn >before
move 60 300
xdotool mousedown 1
move 300 300
move 320 310
xdotool mouseup 1
sleep 0.3
take_dump
[[ -z $(drawn | comm -13 before -) ]] || fail "a press begun on the border drew"
# A stroke begun on the picture goes on past the edge and back.
move 131 401
xdotool mousedown 1
sleep 0.2
move 20 401
move 20 421
move 151 421
xdotool mouseup 1
sleep 0.3
take_dump
drawn | grep -qx "0,200" || fail "the stroke did not reach the edge"
drawn | grep -qx "20,210" || fail "the stroke did not come back from the border"

# A fractional fit: whole scales would leave three quarters unused.
xdotool windowsize "$window" 1366 768
expect_line "picture 69 0 1228 768 fractional"
click_draws 261,384 100,200
click_draws 60,384
# Shift+F11: whole scales only, the pointer stays on its pixel.
move 300 500
key shift+F11
expect_line "picture 363 184 640 400 whole"
click_draws here 120,260
key shift+F11
expect_line "picture 69 0 1228 768 fractional"

# F12, the 4:3 shape, at 2x: the window grows to 1280 x 960.
xdotool windowsize "$window" 1280 800
expect_line "picture 0 0 1280 800 whole"
move 501 301
key F12
expect_line "window 1280 960"
click_draws here 250,150
move 401 721
key F12
expect_line "window 1280 800"
click_draws here 200,300

# F11: full screen 1600 x 1200 is fitted at 2.5 with 100 rows of border.
move 203 403
key F11
expect_line "picture 0 100 1600 1000 fractional"
click_draws here 101,201
click_draws 1001,351 400,100
click_draws 800,50
move 801 601
key F11
expect_line "window 1280 800"
click_draws here 320,200

# Closing the window asks the QUIT question (which beeps); yes ends it.
key alt+F4
key y
eventually bash -c "! kill -0 $pela_pid 2>/dev/null" || fail "pela did not end after QUIT"
status=0
wait "$pela_pid" || status=$?
[[ $status -eq 0 ]] || fail "pela ended with status $status"
[[ ! -s err ]] || fail "pela wrote to stderr"
echo "window_pointer: all clicks drew where the pointer was"
