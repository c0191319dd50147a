#!/usr/bin/env bash
# pela-headless's own options: --help and --version print on standard output
# and exit 0; a command line that cannot run prints the usage on standard
# error and exits 2, before any script is read.
set -uo pipefail
runner=$(realpath "${1:?pela-headless}")
version=${2:?version}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'wait 10\n' > ok.pela
mkdir folder.pela

failed=0
# STATUS; STDOUT HOLDS THE LINE; STDERR HOLDS; ARGUMENTS ("-" for nothing expected)
while IFS=';' read -r status out err args; do
    [ -n "$status" ] || continue
    eval "set -- $args"
    "$runner" "$@" >stdout 2>stderr </dev/null
    got=$?
    problem=
    [ "$got" = "$status" ] || problem="exit status $got, expected $status"
    if [ "$out" = "-" ]; then
        [ -s stdout ] && problem="$problem; standard output not empty"
    elif ! grep -qxF -- "$out" stdout; then
        problem="$problem; standard output lacks the line: $out"
    fi
    if [ "$err" = "-" ]; then
        [ -s stderr ] && problem="$problem; standard error not empty"
    elif ! grep -qF -- "$err" stderr; then
        problem="$problem; standard error lacks: $err"
    fi
    if [ -n "$problem" ]; then
        echo "pela-headless $args: ${problem#; }" >&2
        echo "--- stdout"; cat stdout; echo "--- stderr"; cat stderr
        failed=1
    fi
done <<TABLE
0;pela-headless $version;-;--version
0;pela-headless $version;-;--no-mouse --version ok.pela
0;       pela-headless --help | --version;-;--help
0;  --version            print the version and exit;-;ok.pela --help
2;-;pela-headless: unknown option '--bogus';--bogus ok.pela
2;-;usage: pela-headless [--program-path PATH];-x
2;-;pela-headless: no SCRIPT given;
2;-;pela-headless: one SCRIPT only;ok.pela ok.pela
2;-;pela-headless: the mouse kind is 1 or 2;--mouse-kind 3 ok.pela
2;-;pela-headless: --program-path needs a value;ok.pela --program-path
0;-;-;ok.pela
4;-;missing.pela:0: cannot read the script;missing.pela
4;-;folder.pela:0: cannot read the script;folder.pela
TABLE
exit $failed
