#!/usr/bin/env bash
# Makes the README's pictures of painting on the doll: runs doll_loop.pela
# through pela-headless on a copy of the test doll and keeps the PNGs it
# saves, beside this script or in OUTPUT-DIR.
set -euo pipefail
runner=$(realpath "${1:?usage: make_doll_screenshots.sh PELA-HEADLESS [OUTPUT-DIR]}")
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath "${2:-$here}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here"/../../tests/scenarios/fixtures/doll/*.CEL "$here"/../../tests/scenarios/fixtures/doll/*.KCF "$work"/
cp "$here/../../tests/scenarios/fixtures/doll/DOLL.CNF" "$work/KISS.CNF"
(cd "$work" && env -u TMP "$runner" --program-path "$work/pela" --lang en --view "$work/KISS.CNF" \
    "$here/doll_loop.pela" >/dev/null)
cp "$work"/doll-*.png "$out"/
ls "$work"/doll-*.png | sed "s#.*/#made $out/#"
