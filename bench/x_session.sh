# Helpers for the window benchmarks, sourced by them: a virtual X display of
# its own for each program, and the CPU time of a process.

# Prints the full path of BUILD_DIR/pela; fails, telling SCRIPT's name, when
# it is not built or Xvfb or xdotool is missing.
window_program() {
    local build_dir=$1 script=$2 pela tool
    pela=$(realpath "$build_dir/pela")
    [[ -x $pela ]] || { echo "$script: $pela is not built" >&2; return 1; }
    for tool in Xvfb xdotool; do
        command -v $tool >/dev/null || { echo "$script: $tool is missing" >&2; return 1; }
    done
    echo "$pela"
}

# Starts Xvfb (1920 x 1080) on a free display number and points DISPLAY at it.
start_x_session() {
    local number=${X_SESSION_FIRST:-70}
    while [[ -e /tmp/.X$number-lock || -e /tmp/.X11-unix/X$number ]]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    x_server_pid=$!
    export DISPLAY=":$number"
    for _ in $(seq 100); do
        [[ -e /tmp/.X11-unix/X$number ]] && xdotool getmouselocation >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    echo "x_session: Xvfb did not start" >&2
    return 1
}

stop_x_session() {
    kill "$x_server_pid" 2>/dev/null || true
    wait "$x_server_pid" 2>/dev/null || true
}

# Prints the id of the first visible window whose name matches NAME (an
# extended regular expression) within 10 s, while PID lives.
wait_for_window() {
    local pid=$1 name=$2 id
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || return 1
        id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -1) || true
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.05
    done
    return 1
}

# Nanoseconds that every thread of PID has spent on a CPU.
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ total += $1 } END { printf "%.0f\n", total }'
}
