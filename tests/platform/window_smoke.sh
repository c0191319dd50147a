#!/usr/bin/env bash
# The window program opens its window and idles without a real display: it
# runs under a virtual X server (xvfb-run; without it, SDL's offscreen
# driver) for three seconds and must still be running when time is up
# (timeout's status 124). Any other status means it ended or crashed.
# Without any display it says so in one line on stderr, before the program's
# own message, and ends with status 1.
#
#   window_smoke.sh PELA
set -uo pipefail

pela=$(realpath "${1:?usage: window_smoke.sh PELA}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The program's home goes in the scratch directory too, never in the user's.
export PELA_HOME=$work/home

if command -v xvfb-run >/dev/null; then
    # The program's status is kept apart from xvfb-run's own, which can fail
    # on its own clean-up on a busy machine after the program has done well.
    xvfb-run -a sh -c 'timeout 3 "$1"; echo $? >"$2"' sh "$pela" "$work/status" </dev/null >"$work/out" 2>&1
    status=$(cat "$work/status" 2>/dev/null || echo "none (xvfb-run: $?)")
else
    SDL_VIDEODRIVER=offscreen timeout 3 "$pela" </dev/null >"$work/out" 2>&1
    status=$?
fi
if [[ $status != 124 ]]; then
    echo "window_smoke: pela ended with status $status before its time was up:" >&2
    cat "$work/out" >&2
    exit 1
fi

env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR HOME="$work" PELA_HOME="$work/home" \
    "$pela" </dev/null >"$work/out" 2>"$work/err"
status=$?
first=$(head -1 "$work/err")
if [[ $status -ne 1 || $(wc -l <"$work/err") -ne 1 || $first != "no display: "*DISPLAY* ||
      ! -s "$work/out" ]]; then
    echo "window_smoke: without a display, status $status, stderr and stdout:" >&2
    cat "$work/err" "$work/out" >&2
    exit 1
fi
