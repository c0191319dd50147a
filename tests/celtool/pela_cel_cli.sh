#!/usr/bin/env bash
# pela-cel from the command line: its answers to bad use, every committed
# fixture cel through PNG and back, the cels of 256-colour and true-colour
# sets, several cels at once, a failed conversion that writes nothing and
# leaves an old file as it was, a cel and palette written both or neither,
# and info's verdict and status on PNGs and oversized files.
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
    # An 8-bit cel becomes a 256-entry PNG; it is checked on its own below.
    "$pela_cel" info "$cel" | grep -q '8 bits a pixel' && continue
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

# A cel, and its one-group palette written both or neither: an unwritable
# palette path leaves the old cel as it was; an unwritable cel leaves the old
# palette as it was, and makes no new palette.
mkdir adir
printf 'old kcf' >OLD.KCF
for palette in no-such-dir/NEW.KCF adir; do
    expect_status 1 from-png good.png OLD.CEL --palette "$palette"
    grep -q "$palette: cannot be written" err || fail "no reason for an unwritable palette: $(cat err)"
    [ "$(cat OLD.CEL)" = "old cel" ] || fail "from-png replaced the cel, though --palette $palette failed"
done
expect_status 1 from-png good.png no-such-dir/NEW.CEL --palette OLD.KCF
grep -q "OLD.KCF: left as it was" err || fail "the palette put back is not told: $(cat err)"
[ "$(cat OLD.KCF)" = "old kcf" ] || fail "from-png replaced the palette, though the cel failed"
expect_status 1 from-png good.png adir --palette FRESH.KCF
[ ! -e FRESH.KCF ] || fail "from-png left a new palette, though the cel failed"
expect_status 2 from-png good.png SAME --palette SAME
expect_status 0 from-png good.png OLD.CEL --palette OLD.KCF
[ "$(stat -c %s OLD.KCF)" = 64 ] && [ "$(head -c 4 OLD.CEL)" = KiSS ] || fail "from-png wrote not both"

# The cels of 256-colour sets: 8-bit ones need their palette file.
expect_status 1 to-png "$fixtures/BYTE8.CEL" byte8.png
grep -q "give it with --palette" err || fail "an 8-bit cel without its palette is not told: $(cat err)"
[ ! -e byte8.png ] || fail "a refused 8-bit cel wrote a PNG"
expect_status 0 to-png "$fixtures/BYTE8.CEL" --palette "$fixtures/C256.KCF" byte8.png
expect_status 0 info byte8.png
# The fixture holds one row of its two: a cel cut short keeps the rows its data reaches.
grep -q 'PNG image, 2 x 1 (pela-cel from-png makes a cel of it)' out || fail "8-bit PNG: $(cat out)"
# A 32-bit cel (blue, green, red, alpha): 2 x 1, opaque red and transparent.
{ printf 'KiSS\040\040\000\000\002\000\001\000\003\000\000\000'; head -c 16 /dev/zero
  printf '\000\000\377\377\000\000\000\000'; } >TRUE.CEL
expect_status 0 to-png TRUE.CEL true.png
expect_status 0 info true.png TRUE.CEL
grep -q 'true.png: PNG image, 2 x 1 (pela-cel from-png makes a cel of it)' out || fail "32-bit PNG: $(cat out)"
grep -q 'pela-cel to-png converts it' out || fail "info does not say to-png takes a 32-bit cel: $(cat out)"
expect_status 0 from-png true.png TRUE4.CEL
"$pela_cel" info TRUE4.CEL | grep -q 'offsets 3,0, colours used: 0 1' || fail "32-bit cel back: $("$pela_cel" info TRUE4.CEL)"

# Several cels at once into a directory; one that fails stops none of the others.
mkdir pngs
expect_status 1 to-png "$fixtures/SMALL.CEL" missing.cel "$fixtures/OLD3X2.CEL" --out pngs
[ -s pngs/SMALL.png ] && [ -s pngs/OLD3X2.png ] || fail "to-png --out made not every PNG: $(ls pngs)"
grep -q 'missing.cel: cannot be read' err || fail "to-png --out does not tell the cel it failed on"
cmp -s pngs/SMALL.png good.png || fail "to-png --out makes another PNG than the one-cel form"
expect_status 1 to-png "$fixtures/SMALL.CEL" --out no-such-dir
expect_status 2 to-png --out pngs

# info's verdict on a PNG is from-png's: a 641-wide one is refused, status 1.
{ printf 'KiSS\040\010\000\000\201\002\001\000'; head -c 20 /dev/zero
  head -c 641 /dev/zero | tr '\000' '\001'; } >WIDE8.CEL
expect_status 0 to-png WIDE8.CEL --palette "$fixtures/C256.KCF" wide.png
expect_status 1 info wide.png
grep -q 'pela-cel from-png refuses it: too large: 641 x 1' out || fail "info takes a 641-wide PNG: $(cat out)"
expect_status 1 from-png wide.png WIDE.CEL
# A file above 64 MiB is refused, not read in part.
{ head -c 8 good.png; } >big.png && truncate -s 70M big.png
expect_status 1 info big.png
grep -q 'big.png: larger than 64 MiB' err || fail "info reads a 70 MB file in part: $(cat err) $(cat out)"
expect_status 1 from-png big.png BIG.CEL

# info on a file that is none of the set's formats: status 1.
printf 'hello' >README.TXT
expect_status 1 info README.TXT "$fixtures/SMALL.CEL"
grep -q 'README.TXT: not a cel, palette or PNG' out || fail "info does not tell an unknown file"
grep -q 'SMALL.CEL: KiSS/GS cel' out || fail "info stops at an unknown file"

exit $failed
