#!/usr/bin/env bash
# Fails when a file includes a header of a higher level than its own. The
# levels, lowest first; a folder's files may include their own level and the
# ones below it. Tests, benchmarks and fuzzers sit above everything.
# formats/ is the lowest and pure: besides its own headers it includes only
# the C++ standard library (no <name.h> header of the host or of a library).
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

level_of() {
    case "$1" in
        formats/*) echo 0 ;;
        history/*) echo 1 ;;
        image/*) echo 2 ;;
        platform/*) echo 3 ;;
        state/*) echo 4 ;;
        raster/*) echo 5 ;;
        ui/*) echo 6 ;;
        tools/* | effects/* | kissfiles/* | options/* | palette/* | zoom/* | viewer/*) echo 7 ;;
        shell/*) echo 8 ;;
        app/* | celtool/*) echo 9 ;;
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
    if [ "$own" -eq 0 ]; then
        while IFS=: read -r line header; do
            echo "$file:$line: includes <$header>; formats/ uses only the C++ standard library"
            status=1
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*\.h>' "$file" |
                 sed 's/^\([0-9]*\):[^<]*<\([^>]*\)>.*/\1:\2/')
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
