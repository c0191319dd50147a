#!/usr/bin/env bash
# The structure checks fail on what they are there to catch: an upward
# include, a file in no level, a library header in formats/, a file that
# differs from .clang-format.
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
root=$(cd "$scripts/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect() {  # expect PASS|FAIL DESCRIPTION COMMAND...
    local want=$1 what=$2
    shift 2
    if "$@" >"$work/out" 2>&1; then got=PASS; else got=FAIL; fi
    if [ "$got" != "$want" ]; then
        echo "$what: expected $want, got $got"
        cat "$work/out"
        failures=$((failures + 1))
    fi
}

tree() {  # a fresh tree with one file per argument "PATH:INCLUDED-HEADER"
    rm -rf "$work/tree" && mkdir -p "$work/tree"
    cp "$root/.clang-format" "$work/tree/"
    for form in "$@"; do
        mkdir -p "$work/tree/$(dirname "${form%%:*}")"
        printf '#include "%s"\n' "${form#*:}" >"$work/tree/${form%%:*}"
    done
}

tree "raster/a.cpp:state/b.h" "state/b.h:platform/c.h" "app/m.cpp:shell/p.h"
expect PASS "includes that point down" bash "$scripts/check_levels.sh" "$work/tree"
tree "raster/a.cpp:shell/program.h"
expect FAIL "raster including shell" bash "$scripts/check_levels.sh" "$work/tree"
tree "platform/sdl/w.cpp:state/editor_state.h"
expect FAIL "a backend including the state" bash "$scripts/check_levels.sh" "$work/tree"
tree "ui/a.h:zoom/zoom_mode.h"
sed -i 's/^#include/#  include/' "$work/tree/ui/a.h"
expect FAIL "an indented include" bash "$scripts/check_levels.sh" "$work/tree"
tree "formats/a.cpp:formats/b.h" "formats/b.h:cstdint"
sed -i 's/"cstdint"/<cstdint>/' "$work/tree/formats/b.h"
expect PASS "formats including its own and the standard library" bash "$scripts/check_levels.sh" "$work/tree"
tree "formats/a.cpp:history/undo_history.h"
expect FAIL "formats including another level" bash "$scripts/check_levels.sh" "$work/tree"
tree "formats/a.cpp:png.h"
sed -i 's/"png.h"/<png.h>/' "$work/tree/formats/a.cpp"
expect FAIL "formats including a library's header" bash "$scripts/check_levels.sh" "$work/tree"
tree "elsewhere/a.cpp:platform/mouse.h"
expect FAIL "a folder in no level" bash "$scripts/check_levels.sh" "$work/tree"

if [ -x "$(command -v clang-format-14 || command -v clang-format)" ]; then
    tree "ui/a.cpp:ui/a.h"
    expect PASS "a formatted file" bash "$scripts/check_format.sh" "$work/tree"
    printf 'int  f( ){return 1;}\n' >>"$work/tree/ui/a.cpp"
    expect FAIL "a file clang-format would change" bash "$scripts/check_format.sh" "$work/tree"
fi

[ "$failures" -eq 0 ] && echo "structure checks: all cases as expected"
exit $((failures > 0))
