#!/usr/bin/env bash
# How much of one core `pela` uses while it waits, in each of its waiting
# screens, in the real window.
#
#   bench/idle_cpu.sh BUILD_DIR [SECONDS] [SCREEN...]
#
# For each screen a fresh `pela` starts on its own virtual X display (Xvfb,
# 1920 x 1080), xdotool clicks and types its way into the screen, the program
# settles for two seconds, and its CPU time (every thread's, from
# /proc/PID/task/*/schedstat, to the nanosecond) over SECONDS (default 5)
# gives the share of one core. Screens: main,
# command-menu, pull-down, yes-no, file-name, config, help, colour-window,
# palette-window, zoom, outside-program (an idle shell in the text plane),
# viewer (pela --view on the test doll set), notice (SHIFT+F12's notice over
# the picture, which goes by itself within the measured time).
# Target: at most 0.3 % in every screen. IDLE_CPU_SHOTS=DIR keeps a
# screenshot of each screen there.
set -euo pipefail

build_dir=${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS] [SCREEN...]}
seconds=${2:-5}
shift $(($# >= 2 ? 2 : $#))
screens=("$@")
[[ ${#screens[@]} -gt 0 ]] || screens=(main command-menu pull-down yes-no file-name config help
    colour-window palette-window zoom outside-program viewer notice)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/x_session.sh
source "$here/x_session.sh"
pela=$(window_program "$build_dir" idle_cpu) || exit 1

# Picture coordinates to window coordinates: the 640 x 400 screen is
# letterboxed in the window at a whole scale.
window_point() {
    local geometry width height scale
    geometry=$(xdotool getwindowgeometry --shell "$window")
    width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
    height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
    scale=$((width / 640 < height / 400 ? width / 640 : height / 400))
    ((scale >= 1)) || scale=1
    echo $(((width - 640 * scale) / 2 + $1 * scale + scale / 2)) \
        $(((height - 400 * scale) / 2 + $2 * scale + scale / 2))
}
click() {
    # shellcheck disable=SC2046
    xdotool mousemove --window "$window" $(window_point "$1" "$2")
    sleep 0.3
    xdotool click 1
    sleep 0.5
}
key() {
    xdotool key --window "$window" "$@"
    sleep 0.5
}
typed() {
    xdotool type --window "$window" --delay 60 "$1"
    sleep 0.5
}

# The steps into each screen; the command bar's items lie on row 8.
enter_screen() {
    case $1 in
        main) ;;
        command-menu) key Escape ;;
        pull-down) key Escape && click 200 8 ;;                  # OPTION
        yes-no) key Escape && click 480 8 ;;                     # QUIT
        file-name) key Escape && click 96 8 && click 96 48 ;;    # FILE, KCF SAVE
        config) key Escape && click 200 8 && click 224 48 ;;     # OPTION, CONFIG
        help) key F1 ;;
        colour-window) key Return ;;
        palette-window) key Escape && click 288 8 ;;             # PALET
        zoom) key Escape && click 352 8 && click 100 100 ;;      # ZOOM, its area
        outside-program) key Escape && click 200 8 && click 224 64 && sleep 1 ;;  # OPTION, SHELL
        viewer) ;;                                               # started with --view
        notice) key shift+F12 ;;                                 # measured while it shows and goes
        *) echo "idle_cpu: no screen called $1" >&2; return 1 ;;
    esac
}

worst=0
for screen in "${screens[@]}"; do
    start_x_session
    work=$(mktemp -d)
    args=()
    if [[ $screen == viewer ]]; then
        cp -r "$here/../tests/scenarios/fixtures/doll" "$work/doll"
        args=(--view doll/DOLL.CNF)
    fi
    (cd "$work" && PELA_HOME=$work/home SHELL=/bin/sh exec "$pela" "${args[@]}" </dev/null >/dev/null 2>&1) &
    pid=$!
    window=$(wait_for_window "$pid" PELA) || { echo "idle_cpu: no window" >&2; exit 1; }
    sleep 1
    enter_screen "$screen"
    # The notice goes two seconds after its key: measured from just after.
    if [[ $screen == notice ]]; then sleep 0.2; else sleep 2; fi
    # IDLE_CPU_SHOTS=DIR keeps a screenshot of each screen, to see it was reached.
    if [[ -n ${IDLE_CPU_SHOTS:-} ]] && command -v import >/dev/null; then
        import -window root "$IDLE_CPU_SHOTS/$screen.png" 2>/dev/null || true
    fi
    before=$(cpu_ns "$pid")
    begin=$(date +%s.%N)
    sleep "$seconds"
    after=$(cpu_ns "$pid")
    end=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    stop_x_session
    rm -rf "$work"
    share=$(awk -v t="$((after - before))" -v s="$begin" -v e="$end" \
        'BEGIN { printf "%.2f", 100 * t / 1e9 / (e - s) }')
    printf 'idle_cpu: %-16s %5s %% of one core over %s s (target: at most 0.3 %%)\n' \
        "$screen" "$share" "$seconds"
    worst=$(awk -v a="$worst" -v b="$share" 'BEGIN { print (b > a) ? b : a }')
done
echo "idle_cpu: worst $worst %"
