#!/usr/bin/env bash
# The recovery file under a real window: pela is killed with SIGKILL at
# random moments after strokes; a restart (pela-headless on the same home,
# the same code) takes back a picture that is exactly the strokes up to some
# point, never torn, missing at most those of the last 10 s. Then SIGTERM
# loses nothing, and the window itself asks at the next start and takes the
# picture back.
#
#   window_recovery.sh PELA PELA-HEADLESS [TRIALS]
# TRIALS defaults to $PELA_RECOVERY_TRIALS, else 10 (ctest); the longer run
# is 100: PELA_RECOVERY_TRIALS=100 tests/platform/window_recovery.sh ...
set -euo pipefail

pela=$(realpath "${1:?usage: window_recovery.sh PELA PELA-HEADLESS [TRIALS]}")
headless=$(realpath "${2:?usage: window_recovery.sh PELA PELA-HEADLESS [TRIALS]}")
trials=${3:-${PELA_RECOVERY_TRIALS:-10}}
source "$(dirname "$0")/../support/window_harness.sh"
require_tools window_recovery Xvfb xdotool openbox python3
in_scratch_home

fail() {
    echo "window_recovery: $*" >&2
    [[ -s err ]] && { echo "pela's stderr:" >&2; cat err >&2; }
    exit 1
}

start_virtual_display 1600x1200 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=$display
start_window_manager || fail "the window manager did not start"

cat >"$work/take_back.pela" <<'SCRIPT'
wait-text "(y/n)?"
wait 100
type "y"
wait 300
save-pixels pixels.bin
SCRIPT

# Starts pela on home $1; sets $pela_pid, $window and the picture's scale.
start_pela() {
    rm -f dump
    PELA_HOME=$1 PELA_WINDOW_TEST_DUMP=$work/dump "$pela" </dev/null >out 2>err &
    pela_pid=$!
    eventually xdotool search --pid "$pela_pid" --name '^PELA' >/dev/null || fail "no window"
    window=$(xdotool search --pid "$pela_pid" --name '^PELA' | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    take_dump
    read -r _ px py pw ph _ < <(grep '^picture ' dump)
}
take_dump() {
    rm -f dump
    kill -USR1 "$pela_pid"
    eventually test -f dump || fail "no dump"
}
# Picture pixel to window point.
at() { echo $((px + $1 * pw / 640 + pw / 1280)) $((py + $2 * ph / 400 + ph / 800)); }
# Stroke k: row 20 + 10k from x 50 to 150, in colour 15; waits until the
# program has drawn it.
stroke() {
    local y=$((20 + 10 * $1))
    xdotool mousemove --window "$window" $(at 50 "$y")
    # The press waits until the program's pointer stands at the start, so
    # that the stroke begins there and not where the pointer was before.
    pointer_there() { take_dump && grep -q "^pointer 50 $y " dump; }
    eventually pointer_there || fail "the pointer did not reach the stroke's start"
    xdotool mousedown 1
    sleep 0.05
    xdotool mousemove --window "$window" $(at 100 "$y")
    sleep 0.05
    xdotool mousemove --window "$window" $(at 150 "$y")
    sleep 0.05
    xdotool mouseup 1
    xdotool mousemove --window "$window" $(at 600 380)
    drawn() { take_dump && grep -qx "pixel 150 $y 15" dump && grep -qx "pixel 50 $y 15" dump; }
    eventually drawn || { head -4 dump >&2; fail "stroke $1 was not drawn"; }
    # The screen after the stroke, once the program has answered every event
    # (a let-go is held a moment, so the move after it may still draw).
    settled() {
        grep '^pixel ' dump >dump.before
        sleep 0.2
        take_dump
        grep '^pixel ' dump | cmp -s - dump.before
    }
    eventually settled || fail "the screen did not settle after stroke $1"
    mkdir -p dumps
    cp dump "dumps/$1"
}

# Checks pixels.bin against the screens the window showed after each stroke
# (dumps/k, dumps/0 the blank one): it must be exactly one of them, from
# stroke $1 on; prints which.
check_taken_back() {
    python3 - "$1" "$2" <<'PY'
import sys
need, count = int(sys.argv[1]), int(sys.argv[2])
try:
    pixels = open("pixels.bin", "rb").read()
except FileNotFoundError:
    pixels = bytes(256000)
assert len(pixels) == 256000
got = {(i % 640, i // 640, c) for i, c in enumerate(pixels) if c}
shown = []
for k in range(count + 1):
    lines = open(f"dumps/{k}").read().split("\n") if k else []
    shown.append({tuple(int(v) for v in l.split()[1:]) for l in lines if l.startswith("pixel ")})
matches = [k for k in range(count + 1) if shown[k] == got]
if not matches: sys.exit(f"a picture the window never showed ({len(got)} pixels): torn")
if max(matches) < need: sys.exit(f"only {max(matches)} strokes back, {need} were older than 10 s")
print(max(matches))
PY
}

total_strokes=0 total_back=0 total_missing=0
for ((t = 1; t <= trials; t++)); do
    home=$work/home$t
    start_pela "$home"
    count=$((1 + RANDOM % 5))
    times=()
    for ((k = 1; k <= count; k++)); do
        stroke "$k"
        times+=("$(date +%s.%N)")
        sleep "$(printf '0.%03d' $((RANDOM % 1000)))"
        (( RANDOM % 4 == 0 )) && sleep $((RANDOM % 5))
    done
    sleep "$(printf '%d.%03d' $((RANDOM % 3)) $((RANDOM % 1000)))"
    killed=$(date +%s.%N)
    kill -KILL "$pela_pid"
    wait "$pela_pid" 2>/dev/null || true
    # Strokes drawn more than 10 s before the kill, with a margin for the rest
    # after a stroke and for the write itself: on a machine busy with other
    # builds, the synced write of the file can take a second or more.
    need=0
    for ((k = 0; k < count; k++)); do
        awk -v a="${times[$k]}" -v b="$killed" 'BEGIN { exit !(b - a > 12) }' && need=$((k + 1))
    done
    mkdir -p "$work/check$t"
    cp -a "$home" "$work/check$t/home"
    rm -f pixels.bin
    if ls "$home"/PELA-RECOVER-*.DAT >/dev/null 2>&1; then
        "$headless" --recovery --program-path "$work/check$t/home/pela" "$work/take_back.pela" \
            >/dev/null || fail "trial $t: the restart did not take the picture back"
    fi
    back=$(check_taken_back "$need" "$count") || {
        [[ -n ${PELA_RECOVERY_KEEP:-} ]] && cp -a dumps pixels.bin "$home" "$PELA_RECOVERY_KEEP/" 2>/dev/null
        fail "trial $t: $back"
    }
    rm -rf dumps
    total_strokes=$((total_strokes + count))
    total_back=$((total_back + back))
    total_missing=$((total_missing + count - back))
done
echo "window_recovery: $trials kills, $total_strokes strokes, $total_back back, $total_missing of the last 10 s missing"

# SIGTERM loses nothing, and the window asks at the next start.
home=$work/home-term
start_pela "$home"
for k in 1 2 3; do stroke "$k"; done
kill -TERM "$pela_pid"
status=0
wait "$pela_pid" || status=$?
[[ $status == 143 ]] || fail "SIGTERM ended pela with status $status"
start_pela "$home"
xdotool key y
all_back() {
    take_dump
    for k in 1 2 3; do grep -qx "pixel 100 $((20 + 10 * k)) 15" dump || return 1; done
}
eventually all_back || fail "the window did not take back all three strokes after SIGTERM"
# CTRL+Z steps back through the history, which starts from the picture
# taken back: nothing before it.
sleep 1; stroke 4
xdotool key ctrl+z
title_says() { xdotool getwindowname "$window" | grep -q "$1"; }
eventually title_says "0 \(of\|/\) 1" || fail "the title says '$(xdotool getwindowname "$window")'"
take_dump
grep -qx "pixel 100 60 15" dump && fail "CTRL+Z did not take stroke 4 back"
grep -qx "pixel 100 50 15" dump || fail "CTRL+Z took the picture taken back"
kill -TERM "$pela_pid"
wait "$pela_pid" 2>/dev/null || true
