#!/usr/bin/env bash
# Makes the README's screenshots: runs guide.pela through pela-headless and
# keeps the PNGs it saves, beside this script. The run's directory has a fixed
# name, since the file-name prompt shows it and the pictures should not
# change from one run to the next.
set -euo pipefail
runner=$(realpath "${1:?usage: make_screenshots.sh PELA-HEADLESS}")
here=$(cd "$(dirname "$0")" && pwd)
work=/tmp/pela-guide
if [ -e "$work" ] || [ -L "$work" ]; then
    if [ -L "$work" ] || [ ! -d "$work" ] || [ ! -O "$work" ]; then
        echo "$work exists and is not a directory of ours; remove it first" >&2
        exit 1
    fi
    rm -rf "$work"
fi
mkdir -m 700 "$work"
trap 'rm -rf "$work"' EXIT
(cd "$work" && env -u TMP "$runner" --program-path "$work/pela" "$here/guide.pela" >/dev/null)
cp "$work"/*.png "$here"/
ls "$work"/*.png | sed 's#.*/#made doc/screenshots/#'
