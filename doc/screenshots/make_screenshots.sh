#!/usr/bin/env bash
# Makes the README's screenshots: runs guide.pela through pela-headless in
# English, and in Japanese for the pictures shown in both, and keeps the PNGs
# it saves, beside this script or in OUTPUT-DIR. The run's directory has a fixed
# name, since the file-name prompt shows it and the pictures should not
# change from one run to the next; SCREENSHOT_WORK_DIR names another (a
# directory that does not exist yet), for runs that may overlap.
set -euo pipefail
runner=$(realpath "${1:?usage: make_screenshots.sh PELA-HEADLESS [OUTPUT-DIR]}")
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath "${2:-$here}")
work=${SCREENSHOT_WORK_DIR:-/tmp/pela-guide}
if [ -e "$work" ] || [ -L "$work" ]; then
    if [ -L "$work" ] || [ ! -d "$work" ] || [ ! -O "$work" ]; then
        echo "$work exists and is not a directory of ours; remove it first" >&2
        exit 1
    fi
    rm -rf "$work"
fi
trap 'rm -rf "$work"' EXIT
# The set the viewer shows: the house that guide.pela saves, twice.
run_guide() {  # run_guide LANGUAGE: the guide's pictures in that language, in $work
    rm -rf "$work"
    mkdir -m 700 "$work"
    printf '%s\n' '(640,400)' '%HOUSE.KCF' '#0 HOUSE.CEL' '#1 HOUSE.CEL' \
        '$0 40,60 400,160' >"$work/KISS.CNF"
    (cd "$work" && env -u TMP "$runner" --program-path "$work/pela" --lang "$1" \
        "$here/guide.pela" >/dev/null)
}
# The guide is in English, and so are its pictures; the help page is shown
# in Japanese beside its English one (help-ja.png), as the program speaks
# under a Japanese locale. The menus and the info window are the same in both.
run_guide ja
cp "$work/help.png" "$out/help-ja.png"
echo "made $out/help-ja.png"
run_guide en
cp "$work"/*.png "$out"/
ls "$work"/*.png | sed "s#.*/#made $out/#"
