#!/usr/bin/env bash
# The window program's command line and home. --help and --version print on
# standard output and exit 0; a bad command line or DIRECTORY prints on
# standard error and exits 2, before any window. The home ($PELA_HOME, else
# $XDG_DATA_HOME/pela, else ~/.local/share/pela) is made with mode 0700 at
# start; under a virtual X server, `pela DIRECTORY` uses DIRECTORY as the
# file directory for that run only (a screen saved with SHIFT+F12 goes there;
# CONFIG left with RETURN keeps the lasting directory in the home's PELA.CFG),
# and nothing is written where the program was started.
#
#   window_command_line.sh PELA VERSION
set -uo pipefail
pela=$(realpath "${1:?usage: window_command_line.sh PELA VERSION}")
version=${2:?version}
source "$(dirname "$0")/../support/window_harness.sh"
mkdir "$work/start" "$work/pics"
cd "$work/start" || exit 1
touch "$work/a-file"
export HOME=$work/user PELA_HOME=$work/home
unset XDG_DATA_HOME WAYLAND_DISPLAY

failed=0
fail() {
    echo "window_command_line: $*" >&2
    failed=1
}

# STATUS; STDOUT HOLDS THE LINE; STDERR HOLDS; ARGUMENTS ("-" for nothing expected)
while IFS=';' read -r status out err args; do
    [ -n "$status" ] || continue
    eval "set -- $args"
    DISPLAY= SDL_VIDEODRIVER=x11 "$pela" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
    got=$?
    problem=
    [ "$got" = "$status" ] || problem="exit status $got, expected $status"
    if [ "$out" = "-" ]; then
        [ -s "$work/stdout" ] && problem="$problem; standard output not empty"
    elif ! grep -qxF -- "$out" "$work/stdout"; then
        problem="$problem; standard output lacks the line: $out"
    fi
    if [ "$err" = "-" ]; then
        [ -s "$work/stderr" ] && problem="$problem; standard error not empty"
    elif ! grep -qF -- "$err" "$work/stderr"; then
        problem="$problem; standard error lacks: $err"
    fi
    if [ -n "$problem" ]; then
        fail "pela $args: ${problem#; }"
        echo "--- stdout"; cat "$work/stdout"; echo "--- stderr"; cat "$work/stderr"
    fi
done <<TABLE
0;pela $version;-;--version
0;usage: pela [OPTION]... [DIRECTORY];-;--help
0;  --version            print the version and exit;-;"$work/pics" --help
2;-;pela: unknown option '--bogus';--bogus
2;-;usage: pela [OPTION]... [DIRECTORY];--bogus "$work/pics"
2;-;pela: one DIRECTORY only;"$work/pics" "$work/pics"
2;-;pela: --lang takes ja|en, not 'fr';--lang fr
2;-;pela: cannot use $work/missing as the file directory: No such file or directory;"$work/missing"
2;-;pela: cannot use $work/a-file as the file directory: Not a directory;"$work/a-file"
2;-;pela: cannot open $work/missing.cnf: No such file or directory;--view "$work/missing.cnf"
TABLE
# A refused DIRECTORY is told in one line.
DISPLAY= "$pela" "$work/missing" 2>"$work/stderr" >/dev/null </dev/null
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "a missing DIRECTORY takes more than one line: $(cat "$work/stderr")"
[ ! -e "$work/home" ] || fail "a command line that does not run made the home"

# The home, made private where it is missing, from each variable in turn.
mode_of() { stat -c %a "$1" 2>/dev/null; }
DISPLAY= SDL_VIDEODRIVER=x11 "$pela" >/dev/null 2>&1 </dev/null
[ "$(mode_of "$work/home")" = 700 ] || fail "PELA_HOME not made with mode 700: $(mode_of "$work/home")"
DISPLAY= SDL_VIDEODRIVER=x11 XDG_DATA_HOME=$work/data PELA_HOME= "$pela" >/dev/null 2>&1 </dev/null
[ "$(mode_of "$work/data/pela")" = 700 ] || fail "XDG_DATA_HOME/pela not made with mode 700"
DISPLAY= SDL_VIDEODRIVER=x11 PELA_HOME= "$pela" >/dev/null 2>&1 </dev/null
[ "$(mode_of "$work/user/.local/share/pela")" = 700 ] || fail "~/.local/share/pela not made with mode 700"
DISPLAY= SDL_VIDEODRIVER=x11 PELA_HOME=$work/a-file "$pela" >/dev/null 2>"$work/stderr" </dev/null
status=$?
[ "$status" = 1 ] && grep -qF "pela: cannot make the home $work/a-file/" "$work/stderr" ||
    fail "a file in the home's place: status $status, $(cat "$work/stderr")"
ln -s "$work/gone" "$work/dangling"
DISPLAY= SDL_VIDEODRIVER=x11 PELA_HOME=$work/dangling "$pela" >/dev/null 2>"$work/stderr" </dev/null
status=$?
[ "$status" = 1 ] && grep -qF "pela: cannot make the home $work/dangling/: $work/dangling: a link to nothing" "$work/stderr" ||
    fail "a link to nothing as the home: status $status, $(cat "$work/stderr")"
[ ! -e "$work/gone" ] || fail "a link to nothing as the home made its target"

# pela DIRECTORY in a window: DIRECTORY (given relative to where the program
# starts) is this run's file directory; CONFIG never makes it the lasting one.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
    start_virtual_display 1280x1024 || fail "Xvfb did not start"
    export DISPLAY=$display
    export PELA_HOME=$work/window-home
    "$pela" ../pics >"$work/stdout" 2>"$work/stderr" </dev/null &
    pela_pid=$!
    pids+=($pela_pid)
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --name '^PELA$' 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.05
    done
    [ -n "$window" ] || fail "no window: $(cat "$work/stderr")"
    [ "$(mode_of "$PELA_HOME")" = 700 ] || fail "the window's home not made with mode 700"
    [ ! -e "$PELA_HOME/PELA.CFG" ] || fail "start-up saved PELA.CFG"
    xdotool windowfocus --sync "$window" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$window")"
    scale=$((WIDTH / 640))
    # Held long enough for the program's polls to see each key and button.
    key() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep 0.3; }
    at() { xdotool mousemove --window "$window" $(($1 * scale + scale / 2)) $(($2 * scale + scale / 2)); sleep 0.3; }
    click() { at "$1" "$2"; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.4; }
    # ESC, OPTION on the bar, CONFIG in its menu, RETURN to each question.
    at 300 300
    key Escape
    at 200 8
    click 200 8
    at 224 48
    click 224 48
    sleep 0.5
    for k in Return Return Return; do key "$k"; done
    for _ in $(seq 50); do [ -s "$PELA_HOME/PELA.CFG" ] && break; sleep 0.1; done
    if ! printf '%s/\0KISS.CNF\0VZ\0' "$PELA_HOME" | cmp -s - "$PELA_HOME/PELA.CFG"; then
        fail "CONFIG made the run's directory lasting: $(od -c "$PELA_HOME/PELA.CFG" 2>&1 | head -3)"
    fi
    # The run's directory is still the file directory: the saved screen goes there.
    xdotool keydown shift; key F12; xdotool keyup shift
    for _ in $(seq 50); do [ -s "$work/pics/PELA0001.PNG" ] && break; sleep 0.1; done
    [ -s "$work/pics/PELA0001.PNG" ] || fail "SHIFT+F12 saved nothing in the run's directory"
    rm "$work/pics/PELA0001.PNG"
    xdotool keydown ctrl; key Escape; xdotool keyup ctrl
    for _ in $(seq 50); do kill -0 "$pela_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pela_pid" 2>/dev/null; then
        status="still running"
    else
        wait "$pela_pid"
        status=$?
    fi
    [ "$status" = 0 ] || fail "the window ended with status $status: $(cat "$work/stderr")"
    [ -z "$(ls -A "$work/start")" ] || fail "written where the program started: $(ls -A "$work/start")"
    [ -z "$(ls -A "$work/pics")" ] || fail "written into the file directory: $(ls -A "$work/pics")"
fi
exit $failed
