#!/usr/bin/env bash
# PELA beside two paint programs from Debian (GrafX2 and mtPaint), measured
# the same way in the same run: each program in a virtual X display of its
# own (Xvfb, 1920 x 1080), the same windows of SECONDS (default 15), CPU time
# of every thread from /proc/PID/task/*/schedstat, peak memory from VmHWM.
#
#   bench/peer_compare.sh BUILD_DIR [SECONDS]
#
# Rows: the pointer moving over the picture (xdotool moves it every 10 ms
# around the middle of the window), the same with the left button held
# (drawing), idle in the main loop, exec until the window is mapped, peak
# memory. A program that is not installed is left out (apt-get install
# grafx2 mtpaint). Prints a Markdown table.
set -uo pipefail

build_dir=${1:?usage: peer_compare.sh BUILD_DIR [SECONDS]}
seconds=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
pela=$(window_program "$build_dir" peer_compare) || exit 1

now_ms() { date +%s%3N; }

# The largest visible window of PID, within 10 s; its id.
window_of() {
    local pid=$1 id best= best_area=0 geometry w h
    for _ in $(seq 400); do
        kill -0 "$pid" 2>/dev/null || return 1
        for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
            geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) || continue
            w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
            h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
            ((w * h > best_area)) && { best=$id; best_area=$((w * h)); }
        done
        [[ -n $best && $best_area -ge 90000 ]] && { echo "$best"; return 0; }
        sleep 0.025
    done
    return 1
}

# Moves the pointer every 10 ms for SECONDS around the middle of WINDOW, in
# one xdotool process; with "draw", the left button is held meanwhile.
sweep() {
    local window=$1 mode=$2 geometry w h commands=()
    geometry=$(xdotool getwindowgeometry --shell "$window")
    w=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    local steps=$((seconds * 100))
    mapfile -t points < <(awk -v n="$steps" -v w="$w" -v h="$h" 'BEGIN {
        r = (w < h ? w : h) / 5
        for (i = 0; i < n; ++i) {
            a = i * 0.05
            printf "%d %d\n", w / 2 + r * cos(a) * (1 + 0.3 * sin(i * 0.013)), h / 2 + r * sin(a)
        }
    }')
    commands+=(mousemove --window "$window" ${points[0]})
    [[ $mode == draw ]] && commands+=(mousedown 1)
    for point in "${points[@]}"; do commands+=(mousemove --window "$window" $point sleep 0.01); done
    [[ $mode == draw ]] && commands+=(mouseup 1)
    xdotool "${commands[@]}" >/dev/null 2>&1
}

# One program: NAME then its command line. Prints "name|move|draw|idle|mapped|peak".
measure() {
    local name=$1
    shift
    start_x_session || return 1
    local work
    work=$(mktemp -d)
    local started
    started=$(now_ms)
    (cd "$work" && HOME=$work PELA_HOME=$work/home exec "$@" </dev/null >/dev/null 2>&1) &
    local pid=$!
    local window mapped
    if ! window=$(window_of "$pid"); then
        echo "peer_compare: $name showed no window" >&2
        kill "$pid" 2>/dev/null
        stop_x_session
        rm -rf "$work"
        return 1
    fi
    mapped=$(($(now_ms) - started))
    sleep 3
    share() {
        local before after begin end
        before=$(cpu_ns "$pid")
        begin=$(date +%s.%N)
        "$@"
        after=$(cpu_ns "$pid")
        end=$(date +%s.%N)
        awk -v t="$((after - before))" -v s="$begin" -v e="$end" \
            'BEGIN { printf "%.1f", 100 * t / 1e9 / (e - s) }'
    }
    local move draw idle peak
    move=$(share sweep "$window" move)
    draw=$(share sweep "$window" draw)
    # Away from the picture, the program left alone.
    xdotool mousemove 0 0 >/dev/null 2>&1
    sleep 2
    idle=$(share sleep "$seconds")
    peak=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")
    # Some programs ask before they end: what does not end is killed.
    kill "$pid" 2>/dev/null
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    stop_x_session
    rm -rf "$work"
    echo "$name|$move|$draw|$idle|$mapped|$peak"
}

results=()
results+=("$(measure PELA "$pela")")
command -v grafx2 >/dev/null && results+=("$(measure GrafX2 grafx2)")
command -v mtpaint >/dev/null && results+=("$(measure mtPaint mtpaint)")

header="| measure |"
rule="|---|"
for row in "${results[@]}"; do
    [[ -n $row ]] || continue
    header+=" ${row%%|*} |"
    rule+="---|"
done
echo "$header"
echo "$rule"
labels=("pointer moving over the picture, % of one core" "drawing with the button held, % of one core"
    "idle, main loop, % of one core" "exec to window mapped, ms" "peak memory, MB")
for i in 0 1 2 3 4; do
    line="| ${labels[$i]} |"
    for row in "${results[@]}"; do
        [[ -n $row ]] || continue
        IFS='|' read -r -a fields <<<"$row"
        line+=" ${fields[$((i + 1))]} |"
    done
    echo "$line"
done
