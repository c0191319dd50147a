#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it with the
# repository's .clang-format. Lists the files; `clang-format -i FILE` fixes one.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

format=$(command -v clang-format-14 || command -v clang-format) || {
    echo "clang-format is not installed (make test-deps installs it)"
    exit 1
}

status=0
while IFS= read -r -d '' file; do
    if ! "$format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "${file#./}: differs from .clang-format"
        status=1
    fi
done < <(find . \( -path './build*' -o -path ./.git -o -path ./fuzz/corpus-run \) -prune -o \
              -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

[ "$status" -eq 0 ] && echo "format: every file as .clang-format has it"
exit "$status"
