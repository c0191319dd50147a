#!/usr/bin/env bash
# Fails when a file includes a header of a higher level than its own. The
# levels, lowest first; a folder's files may include their own level and the
# ones below it. Tests, benchmarks and fuzzers sit above everything.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

level_of() {
    case "$1" in
        history/*) echo 0 ;;
        platform/*) echo 1 ;;
        state/*) echo 2 ;;
        raster/*) echo 3 ;;
        ui/*) echo 4 ;;
        tools/* | effects/* | kissfiles/* | options/* | palette/* | zoom/* | viewer/*) echo 5 ;;
        shell/*) echo 6 ;;
        app/* | celtool/*) echo 7 ;;
        *) echo "" ;;
    esac
}

status=0
while IFS= read -r file; do
    own=$(level_of "$file")
    if [ -z "$own" ]; then
        echo "$file: in no level; add its folder to scripts/check_levels.sh"
        status=1
        continue
    fi
    while IFS=: read -r line header; do
        included=$(level_of "$header")
        [ -z "$included" ] && continue  # a header of the host or of a library
        if [ "$included" -gt "$own" ]; then
            echo "$file:$line: includes $header, a higher level ($included > $own)"
            status=1
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
             sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/')
done < <(find . -path ./tests -prune -o -path ./bench -prune -o -path ./fuzz -prune -o \
              -path './build*' -prune -o -path ./.git -prune -o \
              -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's#^\./##' | sort)

[ "$status" -eq 0 ] && echo "levels: no upward include"
exit "$status"
