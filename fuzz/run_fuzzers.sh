#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR for FUZZ_SECONDS each, starting
# from its seed corpus in fuzz/corpus/<name without _fuzzer>. A crash fails.
set -euo pipefail
build_dir=$(cd "${1:?build directory}" && pwd)
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$build_dir"/fuzz/*_fuzzer; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzzer)
    work=$(mktemp -d)
    [ -d "$here/corpus/$name" ] && cp -r "$here/corpus/$name/." "$work/"
    echo "fuzzing $name for ${seconds}s"
    if ! (cd "$work" && "$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
            -artifact_prefix="$work/" "$work" >"$work/log" 2>&1); then
        echo "fuzz target $name failed:" >&2
        tail -n 40 "$work/log" >&2
        status=1
    fi
    rm -rf "$work"
done
exit $status
