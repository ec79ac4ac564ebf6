#!/bin/sh
# Builds the benchmarks in Release and prints one line per figure:
#   NAME OURS FLOOR RATIO
# (times in ms, each the median of its repetitions after a warm-up; '-' where a
# figure has no floor). Every bench_* program prints its own lines; the spread of
# every figure ([min..max] of its repetitions) goes to bench/build/spread.txt and
# each program's log to bench/build/<program>.log.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build="$here/build"
log="$build/build.log"
mkdir -p "$build"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVZ_BUILD_TESTS=OFF -DVZ_BUILD_BENCH=ON >"$log" 2>&1 \
    || { cat "$log" >&2; exit 1; }
targets=""
for src in "$here"/bench_*.cpp; do
    [ -e "$src" ] || continue
    targets="$targets $(basename "$src" .cpp)"
done
[ -n "$targets" ] || { echo "no benchmarks" >&2; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets floor_startup floor_limit vantorZARNE vzweb >>"$log" 2>&1 || { tail -40 "$log" >&2; exit 1; }

status=0
: >"$build/spread.txt"
for name in $targets; do
    exe="$build/bench/$name"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_LOGGING_RULES="qt.qpa.*=false" \
        "$exe" "$@" 2>"$build/$name.log" || { echo "$name failed, see $build/$name.log" >&2; status=1; }
    grep -E '^[a-z_0-9]+ (ours|[0-9])' "$build/$name.log" >>"$build/spread.txt" || true
done
exit $status
