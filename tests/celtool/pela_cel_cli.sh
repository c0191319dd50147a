#!/usr/bin/env bash
# pela-cel from the command line: its answers to bad use, every committed
# fixture cel through PNG and back, and a failed conversion that writes
# nothing and leaves an old file as it was.
#
#   pela_cel_cli.sh PELA-CEL FIXTURES
set -uo pipefail
pela_cel=$(realpath "${1:?usage: pela_cel_cli.sh PELA-CEL FIXTURES}")
fixtures=$(realpath "${2:?fixtures directory}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

expect_status() {  # expect_status STATUS ARGS...
    local want=$1; shift
    "$pela_cel" "$@" >out 2>err </dev/null
    local got=$?
    [ "$got" = "$want" ] || fail "pela-cel $* exited $got, expected $want: $(cat err)"
}

expect_status 0 --help
grep -q '^usage: pela-cel to-png' out || fail "--help shows no usage"
expect_status 0 --version
grep -q '^pela-cel [0-9]' out || fail "--version shows no version"
expect_status 2
expect_status 2 paint
grep -q '^usage:' err || fail "an unknown command shows no usage"
expect_status 2 to-png "$fixtures/SMALL.CEL" --group 10 small.png
expect_status 2 to-png "$fixtures/SMALL.CEL" --palette
expect_status 2 from-png only-one-argument.png
expect_status 1 to-png missing.cel out.png
grep -q "missing.cel: cannot be read: No such file or directory" err || fail "no reason for an unreadable file: $(cat err)"
[ ! -e out.png ] || fail "a failed to-png wrote its output"

# Every fixture cel the program loads goes to PNG and back with the same
# pixels; a clean KiSS/GS one comes back byte for byte.
for cel in "$fixtures"/*.CEL; do
    name=$(basename "$cel" .CEL)
    "$pela_cel" to-png "$cel" --palette "$fixtures/MIXED.KCF" --group 1 "$name.png" 2>/dev/null || continue
    expect_status 0 from-png "$name.png" "$name.CEL" --palette "$name.KCF"
    "$pela_cel" to-png "$name.CEL" --palette "$fixtures/MIXED.KCF" --group 1 "$name.again.png"
    cmp -s "$name.png" "$name.again.png" || fail "$name.CEL has other pixels after PNG and back"
    "$pela_cel" info "$cel" >info
    if grep -q 'KiSS/GS cel' info && ! grep -q 'problem:' info; then
        cmp -s "$cel" "$name.CEL" || fail "$name.CEL changed on its way through PNG"
    fi
    [ "$(stat -c %s "$name.KCF")" = 64 ] || fail "$name.KCF is not a one-group palette file"
    expect_status 0 info "$name.CEL" "$name.KCF"
    if grep -q 'problem:' out; then fail "converted $name has problems: $(cat out)"; fi
done

# A broken PNG: status 1, a message, the old cel untouched.
"$pela_cel" to-png "$fixtures/SMALL.CEL" good.png
head -c 60 good.png >broken.png
printf 'old cel' >OLD.CEL
expect_status 1 from-png broken.png OLD.CEL --palette NEW.KCF
grep -q 'broken PNG' err || fail "a broken PNG is not told as such: $(cat err)"
[ "$(cat OLD.CEL)" = "old cel" ] || fail "a failed from-png changed the old cel"
[ ! -e NEW.KCF ] || fail "a failed from-png wrote a palette file"

# info on a file that is none of the set's formats: status 1.
printf 'hello' >README.TXT
expect_status 1 info README.TXT "$fixtures/SMALL.CEL"
grep -q 'README.TXT: not a cel, palette or PNG' out || fail "info does not tell an unknown file"
grep -q 'SMALL.CEL: KiSS/GS cel' out || fail "info stops at an unknown file"

exit $failed
