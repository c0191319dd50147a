#!/usr/bin/env bash
# SHIFT+F12 in the window under a virtual X server: the screen goes to the
# file directory (here the one given on the command line) as a 640 x 400 PNG
# under the next free PELAnnnn.PNG, an old file of that series is left as it
# was, and the program never sees the key. Where it went, or why it was not
# saved (an unwritable directory), shows for about two seconds in a notice
# over the picture (read from the real screen's pixels), which leaves VRAM
# and the text plane alone and gives the picture back as it was when it
# goes by itself, and in the window's title. The window shows the program's
# icon.
#
#   window_screenshot.sh PELA
set -euo pipefail

pela=$(realpath "${1:?usage: window_screenshot.sh PELA}")
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_screenshot Xvfb xdotool openbox xprop xwininfo python3
screen_tool=$(realpath "$(dirname "$0")/../support/xvfb_screen.py")
in_scratch_home

fail() {
    echo "window_screenshot: $*" >&2
    ls -la "$work/files" >&2 || true
    [[ -f dump ]] && grep -v '^pixel' dump >&2
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    exit 1
}


# Width and height from a PNG's header, as "W x H".
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 " x " $5*16777216+$6*65536+$7*256+$8}'
}

start_virtual_display 1600x1200 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

mkdir files
printf 'an older picture' >files/pela0001.png
PELA_WINDOW_TEST_DUMP=$work/dump "$pela" --lang en "$work/files" </dev/null >out 2>err &
pela_pid=$!
pids+=($pela_pid)
eventually xdotool search --name '^PELA$' >/dev/null || fail "no window"
window=$(xdotool search --name '^PELA$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3

# The window carries the program's own icon.
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no icon of its own"

take_dump() {
    rm -f dump
    kill -USR1 "$pela_pid" || fail "pela has ended"
    eventually test -f dump || fail "no dump"
}
geometry=$(xwininfo -id "$window")
left=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
# The notice's box is a colour the picture never has.
notice_pixels() { python3 "$screen_tool" "$screen_file" count 1E1E1E "$left" "$top" "$width" "$height"; }
notice_shown() { [[ $(notice_pixels) -gt 1000 ]]; }
notice_gone() { [[ $(notice_pixels) -eq 0 ]]; }
window_png() { python3 "$screen_tool" "$screen_file" png "$1" "$left" "$top" "$width" "$height"; }
now_ms() { date +%s%3N; }

# The pointer stays out of the way; the picture and the machine before.
xdotool mousemove --window "$window" 5 5
sleep 0.5
notice_gone || fail "a notice shows before any SHIFT+F12"
window_png before.png
take_dump
grep -v '^notice' dump >machine.before

# Shows the notice for SHIFT+F12, checks the program's screen under it is
# untouched, and that it goes by itself after about two seconds (one wake,
# nothing else happening), giving the picture back as it was. $1: a name
# for its screenshot.
notice_comes_and_goes() {
    local pressed shown gone
    pressed=$(now_ms)
    xdotool key shift+F12
    eventually notice_shown || fail "no notice over the picture after SHIFT+F12"
    shown=$(now_ms)
    take_dump
    grep "^notice" dump >"notice-$1.txt" || fail "the dump ($(($(now_ms) - pressed)) ms after the key) names no notice"
    window_png "notice-$1.png"
    [[ -n ${NOTICE_SHOTS:-} ]] && cp "notice-$1.png" "$NOTICE_SHOTS/"
    [[ "$(grep -v '^notice' dump)" == "$(cat machine.before)" ]] ||
        fail "the notice changed the program's screen (VRAM, text plane or pointer)"
    for ((i = 0; i < 100; i++)); do notice_gone && break; sleep 0.05; done
    gone=$(now_ms)
    notice_gone || fail "the notice stayed over the picture"
    ((gone - pressed >= 1500 && gone - shown <= 3000)) ||
        fail "the notice showed from $((shown - pressed)) ms to $((gone - pressed)) ms after the key"
    window_png after.png
    cmp -s before.png after.png || fail "the picture did not come back as it was after the notice"
}

notice_comes_and_goes saved
eventually test -s files/PELA0002.PNG || fail "SHIFT+F12 saved no PELA0002.PNG"
[[ "$(cat notice-saved.txt)" == "notice The screen was saved"$'\n'"notice $work/files/PELA0002.PNG" ]] ||
    fail "the notice said '$(cat notice-saved.txt)'"
[[ "$(png_size files/PELA0002.PNG)" == "640 x 400" ]] || fail "the PNG is $(png_size files/PELA0002.PNG)"
[[ "$(cat files/pela0001.png)" == "an older picture" ]] || fail "an old PELA0001.PNG was changed"

title_says_saved() { xdotool getwindowname "$window" | grep -q "The screen was saved"; }
xdotool key shift+F12
eventually title_says_saved || fail "the title says '$(xdotool getwindowname "$window")'"
eventually test -s files/PELA0003.PNG || fail "a second SHIFT+F12 saved no PELA0003.PNG"
# The notice gives way after a few seconds, even with nothing happening.
title_is_plain() { [[ "$(xdotool getwindowname "$window")" == PELA ]]; }
for ((i = 0; i < 200; i++)); do title_is_plain && break; sleep 0.05; done
title_is_plain || fail "the title still says '$(xdotool getwindowname "$window")'"
# The program itself saw nothing: F12 is no key of its own, and nothing
# else was written.
[[ "$(ls files | wc -l)" == 3 ]] || fail "other files appeared"
[[ ! -s err ]] || fail "pela wrote to stderr"

# A directory that cannot be written: the notice says why, with the file
# it tried, and nothing is written. (Permissions do not hold back root: for
# root the directory gives way to a plain file.)
if [[ $(id -u) -ne 0 ]]; then
    chmod a-w files
    reason="Permission denied"
else
    mv files files.kept && printf 'not a directory' >files
    reason="Not a directory"
fi
notice_comes_and_goes failed
[[ "$(cat notice-failed.txt)" == "notice The screen was not saved: $reason"$'\n'"notice $work/files/PELA0001.PNG" ||
    "$(cat notice-failed.txt)" == "notice The screen was not saved: $reason"$'\n'"notice $work/files/PELA0004.PNG" ]] ||
    fail "the notice said '$(cat notice-failed.txt)'"
[[ $(id -u) -eq 0 ]] || chmod u+w files
[[ -d files ]] && { [[ "$(ls files | wc -l)" == 3 ]] || fail "a file was written in the unwritable directory"; }
echo "window_screenshot: saved, told over the picture and in the title, failures too"
