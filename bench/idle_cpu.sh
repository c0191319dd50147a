#!/usr/bin/env bash
# How much of one core `pela` uses while it waits in its main loop.
#
#   bench/idle_cpu.sh BUILD_DIR [SECONDS]
#
# Starts the window program under a virtual X display (xvfb-run; without it,
# SDL's offscreen driver), lets it settle for two seconds, then reads its CPU
# time (utime + stime of /proc/PID/stat) over SECONDS (default 10) of idling
# and prints the share of one core. Target: under 3 %.
set -euo pipefail

build_dir=${1:?usage: idle_cpu.sh BUILD_DIR [SECONDS]}
seconds=${2:-10}
pela=$(realpath "$build_dir/pela")
[[ -x $pela ]] || { echo "idle_cpu: $pela is not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pid_file=$work/pid

# The program runs in a scratch directory with its home there: it may write
# its work files and settings, never in the user's home.
launch() {
    cd "$work"
    export PELA_HOME=$work/home
    if command -v xvfb-run >/dev/null; then
        xvfb-run -a sh -c 'echo $$ > "$0"; exec "$1"' "$pid_file" "$pela" </dev/null >/dev/null 2>&1 &
    else
        SDL_VIDEODRIVER=offscreen sh -c 'echo $$ > "$0"; exec "$1"' "$pid_file" "$pela" \
            </dev/null >/dev/null 2>&1 &
    fi
    echo $!
}
launcher=$(launch)

for _ in $(seq 50); do [[ -s $pid_file ]] && break; sleep 0.1; done
pid=$(cat "$pid_file")
sleep 2

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks)
end=$(date +%s.%N)

kill "$pid" 2>/dev/null || true
wait "$launcher" 2>/dev/null || true

awk -v t="$((after - before))" -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN {
    share = 100 * t / hz / (e - s)
    printf "idle_cpu: pela used %.2f %% of one core over %.1f s (target: under 3 %%)\n", share, e - s
}'
