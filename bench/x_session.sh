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

# Starts Xvfb (1920 x 1080) on a display number it finds free itself (so
# that sessions started at the same time by others never collide) and points
# DISPLAY at it.
start_x_session() {
    local number_file number=
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    x_server_pid=$!
    for _ in $(seq 100); do
        number=$(head -1 "$number_file" 2>/dev/null)
        if [[ -n $number ]]; then
            export DISPLAY=":$number"
            xdotool getmouselocation >/dev/null 2>&1 && { rm -f "$number_file"; return 0; }
        fi
        kill -0 "$x_server_pid" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$number_file"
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
