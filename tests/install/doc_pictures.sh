#!/usr/bin/env bash
# The scripts that draw the README's screenshots and the icon still run
# through the program and make every picture the repository keeps (their
# menu paths follow the program as it changes), and every picture the README
# shows is there.
#   doc_pictures.sh PELA-HEADLESS SOURCE_DIR
set -uo pipefail
runner=$(realpath "${1:?pela-headless}")
source=$(realpath "${2:?source directory}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

mkdir "$out/screens" "$out/icons"
SCREENSHOT_WORK_DIR=$out/work bash "$source/doc/screenshots/make_screenshots.sh" "$runner" \
    "$out/screens" >/dev/null ||
    fail "make_screenshots.sh"
bash "$source/doc/screenshots/make_doll_screenshots.sh" "$runner" "$out/screens" >/dev/null ||
    fail "make_doll_screenshots.sh"
for kept in "$source"/doc/screenshots/*.png; do
    [ -s "$out/screens/$(basename "$kept")" ] || fail "guide.pela no longer makes $(basename "$kept")"
done

# The guide's pictures are the English screens, its Japanese help page the
# Japanese one: the two runs differ in language.
cmp -s "$out/screens/help.png" "$out/screens/help-ja.png" &&
    fail "help.png and help-ja.png are the same screen: one run's language was not chosen"

for shown in $(grep -o '](doc/[^)]*\.png)' "$source/README.md" | tr -d '()]'); do
    [ -f "$source/$shown" ] || fail "README.md shows $shown, which is missing"
done

if command -v python3 >/dev/null; then
    python3 "$source/doc/icon/make_icons.py" "$runner" "$out/icons" || fail "make_icons.py"
    for kept in "$source"/doc/icon/*.png; do
        [ -s "$out/icons/$(basename "$kept")" ] || fail "make_icons.py no longer makes $(basename "$kept")"
    done
else
    echo "python3 not found: the icon script is not tried"
fi
exit $failed
