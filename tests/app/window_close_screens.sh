#!/usr/bin/env bash
# Closing the window (the window manager's close, WM_DELETE_WINDOW) in the
# screens that hold the program a while: zoom, a file-name prompt, an outside
# program (a shell running in the text plane) and the viewer with moved
# positions. Each asks the QUIT question at once; no gives the screen back
# as it was (the window's real pixels) and the screen goes on working; in
# the viewer a yes asks about the moved positions, where no stays and yes
# ends the program.
#
#   window_close_screens.sh PELA FIXTURES   (FIXTURES: tests/scenarios/fixtures)
set -euo pipefail

pela=$(realpath "${1:?usage: window_close_screens.sh PELA FIXTURES}")
fixtures=$(realpath "${2:?usage: window_close_screens.sh PELA FIXTURES}")
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_close_screens Xvfb xdotool openbox xwininfo python3
screen_tool=$(realpath "$(dirname "$0")/../support/xvfb_screen.py")
in_scratch_home
# Screenshots of every step, to look at: CLOSE_SHOTS=DIR.
shots=${CLOSE_SHOTS:-}

fail() {
    echo "window_close_screens: $*" >&2
    [[ -f dump ]] && grep -v '^pixel' dump >&2
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    exit 1
}

start_virtual_display 1366x768 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

take_dump() {
    rm -f dump
    kill -USR1 "$pela_pid" || fail "pela has ended"
    eventually test -f dump || fail "no dump"
}
# The QUIT question (or the viewer's) on any row of the text plane.
question_shown() { take_dump && grep -q '^text [0-9]* .*(y/n)?' dump; }
question_gone() { take_dump && ! grep -q '^text [0-9]* .*(y/n)?' dump; }
text_shows() { take_dump && grep -q "^text [0-9]* .*$1" dump; }

# A fresh program with these arguments, its window, and the picture's place.
start_pela() {
    [[ -n ${pela_pid:-} ]] && { kill "$pela_pid" 2>/dev/null || true; wait "$pela_pid" 2>/dev/null || true; }
    PELA_WINDOW_TEST_DUMP=$work/dump SHELL=/bin/sh "$pela" --lang en "$@" </dev/null >out 2>err &
    pela_pid=$!
    pids+=($pela_pid)
    window=
    for ((i = 0; i < 100; i++)); do
        window=$(xdotool search --pid "$pela_pid" --name '^PELA$' 2>/dev/null | head -1) || true
        [[ -n $window ]] && break
        sleep 0.05
    done
    [[ -n $window ]] || fail "no window"
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    sleep 0.7
    local geometry
    geometry=$(xwininfo -id "$window")
    left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
    top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
    width=$(awk '/Width:/ {print $2}' <<<"$geometry")
    height=$(awk '/Height:/ {print $2}' <<<"$geometry")
    take_dump
    read -r _ pic_x pic_y pic_w pic_h _ < <(grep '^picture' dump)
}
# Picture coordinates to the window's.
window_x() { echo $((pic_x + ($1 * 2 + 1) * pic_w / 1280)); }
window_y() { echo $((pic_y + ($1 * 2 + 1) * pic_h / 800)); }
point_at() { xdotool mousemove --window "$window" "$(window_x "$1")" "$(window_y "$2")"; sleep 0.3; }
click_at() { point_at "$1" "$2"; xdotool click 1; sleep 0.5; }
key() { xdotool key --window "$window" "$@"; sleep 0.5; }
window_png() { python3 "$screen_tool" "$screen_file" png "$1" "$left" "$top" "$width" "$height"; }
shot() { [[ -z $shots ]] || window_png "$shots/$1.png"; }
# The window shows what it showed before (a blinking cursor may have to
# come round to the same phase).
same_as_before() { window_png now.png && cmp -s before.png now.png; }
close_window() { xdotool key alt+F4; }

# Closes in the screen reached, answers no, and checks the screen came
# back as it was. $1: the screen's name.
close_and_answer_no() {
    window_png before.png
    shot "$1-before"
    close_window
    eventually question_shown || fail "$1: closing asked nothing"
    shot "$1-question"
    key n
    eventually question_gone || fail "$1: the question stayed after no"
    eventually same_as_before || { cp now.png "${shots:-.}/$1-after.png" 2>/dev/null || true; fail "$1: the screen did not come back as it was after no"; }
    shot "$1-after"
}

# Zoom: ESC, ZOOM on the command bar, then the area to zoom. After no the
# zoom screen is back and still answers: a click into it draws there.
start_pela
key Escape
click_at 352 8
click_at 100 100
point_at 600 300
close_and_answer_no zoom
take_dump
zoomed=$(grep -c '^pixel' dump || true)
click_at 300 200
take_dump
[[ $(grep -c '^pixel' dump || true) -gt $zoomed ]] || fail "zoom: a click after no drew nothing"

# The file-name prompt of KCF SAVE (FILE on the command bar). After no the
# prompt takes typing where it was.
start_pela
key Escape
click_at 96 8
click_at 96 48
point_at 600 300
eventually text_shows 'FILENAME?' || fail "file-name: no prompt"
close_and_answer_no file-name
xdotool type --window "$window" --delay 60 "abc"
eventually text_shows 'FILENAME? *\(abc\|ABC\)' || fail "file-name: the prompt took no typing after no"

# An outside program: SHELL (OPTION on the command bar) with /bin/sh idle in
# the text plane. After no the shell is there and runs what is typed.
start_pela
key Escape
click_at 200 8
click_at 224 64
sleep 1
point_at 600 300
close_and_answer_no outside-program
xdotool type --window "$window" --delay 60 'echo back$((40+2))'
key Return
eventually text_shows 'back42' || fail "outside-program: the shell ran nothing after no"
xdotool type --window "$window" --delay 60 'exit'
key Return

# The viewer (pela --view) with a cel moved and not saved: yes to the QUIT
# question asks about the moved positions; no there stays in the viewer
# with the move shown; yes ends the program.
cp -r "$fixtures/doll" doll
start_pela --view doll/DOLL.CNF
point_at 316 140
xdotool mousedown 1
sleep 0.3
point_at 336 150
xdotool mouseup 1
sleep 0.5
point_at 600 20
window_png before.png
shot viewer-moved
close_window
eventually question_shown || fail "viewer: closing asked nothing"
key y
eventually text_shows 'without saving the moved positions' || fail "viewer: yes did not ask about the moved positions"
shot viewer-positions-question
key n
eventually question_gone || fail "viewer: the positions question stayed after no"
kill -0 "$pela_pid" 2>/dev/null || fail "viewer: no to the positions ended the program"
eventually same_as_before || fail "viewer: the set did not come back as it was after no"
close_window
eventually question_shown || fail "viewer: closing asked nothing the second time"
key y
eventually text_shows 'without saving the moved positions' || fail "viewer: the second yes did not ask about the positions"
key y
eventually bash -c "! kill -0 $pela_pid 2>/dev/null" || fail "viewer: pela did not end after yes"
status=0
wait "$pela_pid" || status=$?
[[ $status -eq 0 ]] || fail "viewer: pela ended with status $status"
cmp -s doll/DOLL.CNF "$fixtures/doll/DOLL.CNF" || fail "viewer: the CNF changed"
echo "window_close_screens: zoom, a prompt, a shell and the viewer asked at once; no gave each back"
