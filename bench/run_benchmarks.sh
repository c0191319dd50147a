#!/usr/bin/env bash
# Runs every benchmark of a build directory: each bench/*_bench binary
# (Google Benchmark), then the timing scripts beside this one.
#
#   bench/run_benchmarks.sh BUILD_DIR
set -uo pipefail

build_dir=$(realpath "${1:?usage: run_benchmarks.sh BUILD_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
failed=0

for binary in "$build_dir"/bench/*_bench; do
    [[ -x $binary ]] || continue
    echo "== $(basename "$binary")"
    "$binary" || failed=1
done

for script in "$here"/*.sh; do
    [[ $(basename "$script") == run_benchmarks.sh || $(basename "$script") == x_session.sh ]] && continue
    echo "== $(basename "$script")"
    bash "$script" "$build_dir" || failed=1
done

exit $failed
