#!/usr/bin/env bash
# The window program opens its window and idles without a real display: it
# runs under a virtual X server (xvfb-run; without it, SDL's offscreen
# driver) for three seconds and must still be running when time is up
# (timeout's status 124). Any other status means it ended or crashed.
#
#   window_smoke.sh PELA
set -uo pipefail

pela=$(realpath "${1:?usage: window_smoke.sh PELA}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

if command -v xvfb-run >/dev/null; then
    xvfb-run -a timeout 3 "$pela" </dev/null >"$work/out" 2>&1
else
    SDL_VIDEODRIVER=offscreen timeout 3 "$pela" </dev/null >"$work/out" 2>&1
fi
status=$?
if [[ $status -ne 124 ]]; then
    echo "window_smoke: pela ended with status $status before its time was up:" >&2
    cat "$work/out" >&2
    exit 1
fi
