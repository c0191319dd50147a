#!/usr/bin/env bash
# PELA beside two paint programs from Debian (GrafX2 and mtPaint), measured
# the same way in the same run: each program in a virtual X display of its
# own (Xvfb, 1920 x 1080), the same windows of SECONDS (default 15), CPU time
# of every thread from /proc/PID/task/*/schedstat, peak memory from VmHWM.
#
#   bench/peer_compare.sh BUILD_DIR [SECONDS] [STARTS]
#
# Rows: the pointer moving over the picture (xdotool moves it every 10 ms
# around the middle of the window), the same with the left button held
# (drawing), idle in the main loop, the start-up, peak memory. The start-up
# is the median of STARTS (default 5) starts of each program, the programs
# taking turns, each timed by bench/window_start_probe from just before exec:
# until its window is mapped, and until the window first shows the picture it
# then keeps for a second (the first content: for PELA the paint screen with
# its info window, for the others their main window drawn whole; a black or
# half-drawn window before it does not count). A program that is not
# installed is left out (apt-get install grafx2 mtpaint). Prints a Markdown
# table.
set -uo pipefail

build_dir=${1:?usage: peer_compare.sh BUILD_DIR [SECONDS] [STARTS]}
seconds=${2:-15}
starts=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
pela=$(window_program "$build_dir" peer_compare) || exit 1

probe=$(realpath "$build_dir/bench/window_start_probe" 2>/dev/null)
[[ -x $probe ]] || { echo "peer_compare: $build_dir/bench/window_start_probe is not built" >&2; exit 1; }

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

# Starts PROGRAM through the probe in a fresh display of its own and sets
# pid, window, mapped and content from what the probe tells (content empty
# when nothing came); the probe's own pid in probe_pid.
start_program() {
    local start
    start=$(mktemp)
    work=$(mktemp -d)
    (cd "$work" && HOME=$work PELA_HOME=$work/home exec "$probe" "$1" </dev/null >"$start" 2>/dev/null) &
    probe_pid=$!
    for _ in $(seq 500); do
        [[ -s $start ]] && break
        kill -0 "$probe_pid" 2>/dev/null || break
        sleep 0.05
    done
    pid= window= mapped= content=
    read -r pid window mapped content <"$start"
    rm -f "$start"
}

# Ends what start_program started. Some programs ask before they end: what
# does not end is killed.
end_program() {
    if [[ -n ${pid:-} ]]; then
        kill "$pid" 2>/dev/null
        for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    fi
    kill "$probe_pid" 2>/dev/null
    wait "$probe_pid" 2>/dev/null
    rm -rf "$work"
}

# One start of PROGRAM; prints "mapped content" in ms.
start_up() {
    start_x_session || return 1
    start_program "$1"
    local shown="$mapped $content"
    end_program
    stop_x_session
    [[ -n $content ]] && echo "$shown"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# One program: NAME then its command. Prints "name|move|draw|idle|peak".
measure() {
    local name=$1
    start_x_session || return 1
    start_program "$2"
    if [[ -z $content ]]; then
        echo "peer_compare: $name showed no window" >&2
        end_program
        stop_x_session
        return 1
    fi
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
    end_program
    stop_x_session
    echo "$name|$move|$draw|$idle|$peak"
}

names=(PELA)
programs=("$pela")
command -v grafx2 >/dev/null && { names+=(GrafX2); programs+=(grafx2); }
command -v mtpaint >/dev/null && { names+=(mtPaint); programs+=(mtpaint); }

# Start-up first, the programs taking turns, so that a change in the
# machine's load falls on all of them alike.
declare -A mapped_ms content_ms
for _ in $(seq "$starts"); do
    for i in "${!programs[@]}"; do
        shown=$(start_up "${programs[$i]}") || continue
        mapped_ms[$i]+="${shown% *}"$'\n'
        content_ms[$i]+="${shown#* }"$'\n'
    done
done

results=()
for i in "${!programs[@]}"; do
    row=$(measure "${names[$i]}" "${programs[$i]}") || continue
    # The start-up medians go between idle and peak memory.
    mapped=$(printf '%s' "${mapped_ms[$i]:-}" | median)
    content=$(printf '%s' "${content_ms[$i]:-}" | median)
    results+=("${row%|*}|${mapped:--}|${content:--}|${row##*|}")
done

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
    "idle, main loop, % of one core" "exec to window mapped, ms"
    "exec to first content in the window, ms" "peak memory, MB")
for i in "${!labels[@]}"; do
    line="| ${labels[$i]} |"
    for row in "${results[@]}"; do
        [[ -n $row ]] || continue
        IFS='|' read -r -a fields <<<"$row"
        line+=" ${fields[$((i + 1))]} |"
    done
    echo "$line"
done
