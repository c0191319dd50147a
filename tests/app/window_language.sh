#!/usr/bin/env bash
# The window's texts in the desktop's language: under a virtual X server the
# program starts with a locale (and perhaps --lang), CTRL+ESC ends it, and
# its farewell on standard output tells the language. The locales need not
# be installed: the catalogue is chosen by name.
#
#   window_language.sh PELA
set -uo pipefail
pela=$(realpath "${1:?usage: window_language.sh PELA}")
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "window_language: Xvfb or xdotool missing, skipped"
    exit 0
fi
source "$(dirname "$0")/../support/window_harness.sh"
cd "$work" || exit 1
start_virtual_display 1280x1024 || { echo "window_language: Xvfb did not start" >&2; exit 1; }

japanese="お疲れさまでした。"
english="Thank you for your hard work."
failed=0
# EXPECTED; LC_ALL; LC_MESSAGES; LANG; ARGUMENTS ("-" for an unset variable)
while IFS=';' read -r expected lc_all lc_messages lang args; do
    [ -n "$expected" ] || continue
    unset_variables=(-u LANGUAGE)
    set_variables=(DISPLAY="$display" HOME="$work" PELA_HOME="$work/home")
    for pair in "LC_ALL=$lc_all" "LC_MESSAGES=$lc_messages" "LANG=$lang"; do
        if [ "${pair#*=}" = "-" ]; then unset_variables+=(-u "${pair%%=*}"); else set_variables+=("$pair"); fi
    done
    eval "set -- $args"
    env "${unset_variables[@]}" "${set_variables[@]}" "$pela" "$@" >"$work/stdout" 2>"$work/stderr" </dev/null &
    pid=$!
    pids+=($pid)
    window=
    for _ in $(seq 100); do
        window=$(DISPLAY=$display xdotool search --pid "$pid" --name '^PELA$' 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.05
    done
    case "$expected" in ja) want=$japanese ;; *) want=$english ;; esac
    if [ -z "$window" ]; then
        echo "window_language: no window for $lc_all;$lc_messages;$lang;$args: $(cat "$work/stderr")" >&2
        failed=1
        continue
    fi
    DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null
    sleep 0.3
    DISPLAY=$display xdotool keydown ctrl; sleep 0.15
    DISPLAY=$display xdotool keydown Escape; sleep 0.15
    DISPLAY=$display xdotool keyup Escape keyup ctrl
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if ! grep -qxF "$want" "$work/stdout"; then
        echo "window_language: LC_ALL=$lc_all LC_MESSAGES=$lc_messages LANG=$lang $args:" \
             "expected \"$want\", got \"$(cat "$work/stdout")\" $(cat "$work/stderr")" >&2
        failed=1
    fi
done <<'TABLE'
ja;-;-;ja_JP.UTF-8;
en;-;-;de_DE.UTF-8;
en;-;-;-;
ja;-;ja_JP.eucJP;en_US.UTF-8;
en;C;-;ja_JP.UTF-8;
en;-;-;ja_JP.UTF-8;--lang en
ja;-;-;en_GB.UTF-8;--lang=ja
TABLE
exit $failed
