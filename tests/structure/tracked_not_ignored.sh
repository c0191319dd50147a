#!/usr/bin/env bash
# No file the repository keeps is one its .gitignore rules ignore: such a
# file (the menu entry, say) would be left out of the next change made to it.
#   tracked_not_ignored.sh SOURCE_DIR
set -uo pipefail
cd "${1:?source directory}" || exit 1
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git checkout: nothing to check"
    exit 0
fi
ignored=$(git ls-files --cached --ignored --exclude-standard)
[ -z "$ignored" ] || { echo "FAIL: tracked but ignored by .gitignore: $ignored"; exit 1; }
