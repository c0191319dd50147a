#!/usr/bin/env bash
# SHIFT+F12 in the window under a virtual X server: the screen goes to the
# file directory (here the one given on the command line) as a 640 x 400 PNG
# under the next free PELAnnnn.PNG, an old file of that series is left as it
# was, the window's title says where for a few seconds, and the program
# never sees the key. The window shows the program's icon.
#
#   window_screenshot.sh PELA
set -euo pipefail

pela=$(realpath "${1:?usage: window_screenshot.sh PELA}")
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_screenshot Xvfb xdotool openbox xprop
in_scratch_home

fail() {
    echo "window_screenshot: $*" >&2
    ls -la "$work/files" >&2 || true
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
"$pela" "$work/files" </dev/null >out 2>err &
pids+=($!)
eventually xdotool search --name '^PELA$' >/dev/null || fail "no window"
window=$(xdotool search --name '^PELA$' | head -1)
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
sleep 0.3

# The window carries the program's own icon.
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "the window has no icon of its own"

xdotool key shift+F12
eventually test -s files/PELA0002.PNG || fail "SHIFT+F12 saved no PELA0002.PNG"
[[ "$(png_size files/PELA0002.PNG)" == "640 x 400" ]] || fail "the PNG is $(png_size files/PELA0002.PNG)"
[[ "$(cat files/pela0001.png)" == "an older picture" ]] || fail "an old PELA0001.PNG was changed"
title_says_saved() { xdotool getwindowname "$window" | grep -q "saved $work/files/PELA0002.PNG"; }
eventually title_says_saved || fail "the title says '$(xdotool getwindowname "$window")'"

xdotool key shift+F12
eventually test -s files/PELA0003.PNG || fail "a second SHIFT+F12 saved no PELA0003.PNG"
# The notice gives way after a few seconds, even with nothing happening.
title_is_plain() { [[ "$(xdotool getwindowname "$window")" == PELA ]]; }
for ((i = 0; i < 200; i++)); do title_is_plain && break; sleep 0.05; done
title_is_plain || fail "the title still says '$(xdotool getwindowname "$window")'"
# The program itself saw nothing: F12 is no key of its own, and nothing
# else was written.
[[ "$(ls files | wc -l)" == 3 ]] || fail "other files appeared"
[[ ! -s err ]] || fail "pela wrote to stderr"
