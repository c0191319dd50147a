#!/usr/bin/env bash
# Runs one headless scenario script in a fresh directory and checks its exit
# status and output. Header lines in the script (comments to pela-headless):
#   #! args: ARGS          extra arguments for pela-headless
#   #! status: N           expected exit status (default 0)
#   #! stdout: TEXT        standard output must contain TEXT (may repeat)
#   #! stdout-absent: TEXT standard output must not contain TEXT (may repeat)
#   #! env: NAME=VALUE     set in the environment (may repeat; TMP is unset otherwise)
#   #! program-path: PATH  path handed to start-up (default: $WORK/pela)
#   #! setup: COMMAND      shell command run in $WORK before the run (may repeat)
#   #! after: COMMAND      shell command run in $WORK after the run; must succeed
# COMMANDs see $WORK (the directory), $FIXTURES (tests/scenarios/fixtures) and
# $SCENARIOS (tests/scenarios).
set -uo pipefail
runner=${1:?pela-headless}
script=${2:?scenario}
SCENARIOS=$(cd "$(dirname "$script")" && pwd)
FIXTURES=$SCENARIOS/fixtures
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export WORK FIXTURES SCENARIOS

header() { sed -n "s/^#! $1: //p" "$script"; }

args=()
while read -r line; do [ -n "$line" ] && eval "args+=($line)"; done < <(header args)
expected_status=$(header status | tail -n 1)
expected_status=${expected_status:-0}
program_path=$(header program-path | tail -n 1)
program_path=${program_path:-$WORK/pela}
program_path=$(eval echo "$program_path")

env_args=(-u TMP)
while IFS= read -r line; do [ -n "$line" ] && env_args+=("$(eval echo "$line")"); done < <(header env)

while IFS= read -r command; do
    [ -n "$command" ] || continue
    (cd "$WORK" && eval "$command") || { echo "setup failed: $command" >&2; exit 1; }
done < <(header setup)

# The script runs where it lies, so that its includes are found beside it.
script_path=$SCENARIOS/$(basename "$script")
(cd "$WORK" && env "${env_args[@]}" "$runner" --program-path "$program_path" "${args[@]}" "$script_path" \
    >"$WORK/.stdout" 2>"$WORK/.stderr" </dev/null)
status=$?
failed=0
if [ "$status" != "$expected_status" ]; then
    echo "$(basename "$script"): exit status $status, expected $expected_status" >&2
    failed=1
fi
while IFS= read -r text; do
    [ -n "$text" ] || continue
    if ! grep -qF -- "$text" "$WORK/.stdout"; then
        echo "$(basename "$script"): standard output lacks: $text" >&2
        failed=1
    fi
done < <(header stdout)
while IFS= read -r text; do
    [ -n "$text" ] || continue
    if grep -qF -- "$text" "$WORK/.stdout"; then
        echo "$(basename "$script"): standard output has: $text" >&2
        failed=1
    fi
done < <(header stdout-absent)
while IFS= read -r command; do
    [ -n "$command" ] || continue
    if ! (cd "$WORK" && eval "$command"); then
        echo "$(basename "$script"): check failed: $command" >&2
        failed=1
    fi
done < <(header after)
# With PELA_CEL (pela-cel) given, every cel the scenario made or left goes
# to PNG and back with the same pixels and offsets; a clean KiSS/GS cel must
# come back byte for byte (an old headerless one comes back as KiSS/GS).
if [ -n "${PELA_CEL:-}" ]; then
    for cel in "$WORK"/*.[Cc][Ee][Ll]; do
        [ -f "$cel" ] || continue
        "$PELA_CEL" to-png "$cel" "$WORK/.round.png" 2>/dev/null || continue
        if ! "$PELA_CEL" from-png "$WORK/.round.png" "$WORK/.round.cel"; then
            echo "$(basename "$script"): $(basename "$cel") does not come back from PNG" >&2
            failed=1
        elif ! "$PELA_CEL" to-png "$WORK/.round.cel" "$WORK/.again.png" ||
             ! cmp -s "$WORK/.round.png" "$WORK/.again.png" ||
             { "$PELA_CEL" info "$cel" | grep -q 'KiSS/GS cel' &&
               ! "$PELA_CEL" info "$cel" | grep -q 'problem:' &&
               ! cmp -s "$cel" "$WORK/.round.cel"; }; then
            echo "$(basename "$script"): $(basename "$cel") changed on its way through PNG" >&2
            failed=1
        fi
    done
fi
if [ $failed -ne 0 ]; then
    echo "--- stdout"; cat "$WORK/.stdout"
    echo "--- stderr"; cat "$WORK/.stderr"
fi
exit $failed
