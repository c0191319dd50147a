# Sourced by the window tests: a scratch directory in $work, background
# processes (listed in $pids) ended and the directory removed on exit, a wait
# for a condition, and a virtual X server on a display number of its own
# choosing with, where a test needs one, a window manager.
#
#   source "$(dirname "$0")/../support/window_harness.sh"
#   start_virtual_display 1600x1200 || ...   # sets $display
#   export DISPLAY=$display
#   start_window_manager || ...

work=$(mktemp -d)
pids=()
end_harness() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap end_harness EXIT

# Ends the test (NAME says which) when a tool it needs is missing.
require_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || {
            echo "$name: $tool is missing (make test-deps installs it)" >&2
            exit 1
        }
    done
}

# Works in $work, with the user's home and the program's home in it, so
# that nothing of the real user's is read or written.
in_scratch_home() {
    cd "$work"
    export HOME=$work PELA_HOME=$work/home XDG_DATA_HOME=$work/data
    unset WAYLAND_DISPLAY
}

# Runs a command until it succeeds, for up to five seconds.
eventually() {
    local i
    for ((i = 0; i < 100; i++)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

# A virtual X server of that size; its display (":N") in $display. Its
# screen is kept as a file, $screen_file, that tests/support/xvfb_screen.py
# reads: what the window really shows.
start_virtual_display() {
    mkdir -p "$work/screen"
    screen_file=$work/screen/Xvfb_screen0
    Xvfb -displayfd 3 -screen 0 "${1}x24" -fbdir "$work/screen" -nolisten tcp \
        3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    eventually test -s "$work/display" || return 1
    display=:$(cat "$work/display")
}

# A window manager on $DISPLAY, as a desktop has (full screen needs one).
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    pids+=($!)
    eventually xdotool get_num_desktops >/dev/null 2>&1
}
