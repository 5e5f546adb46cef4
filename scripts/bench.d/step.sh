#!/usr/bin/env bash
# The STEP solid export of large synthetic boards (native, src/step_export/step_bench.cpp):
# time, peak memory and file size of one export per run, five runs per board size.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$top/build}"
bench="$BUILD_DIR/src/step_export/step_bench"
runs=5
out="$(mktemp -d /tmp/tobrisk-step-bench.XXXXXX)"
trap 'rm -rf "$out"' EXIT

if [ ! -x "$bench" ]; then
    echo "bench: step: $bench is missing (build first)" >&2
    exit 0
fi

# Prints one figure line from the values on standard input: name, unit, target or "".
figure() {
    sort -g | awk -v name="$1" -v unit="$2" -v target="$3" '
        { v[NR] = $1 }
        END {
            if (NR == 0) { printf "bench: %s: no runs\n", name > "/dev/stderr"; exit }
            median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            line = sprintf("bench: %s: median %.3f %s (min %.3f, max %.3f, runs %d)", name, median, unit, v[1], v[NR], NR)
            if (target != "") line = line sprintf("; target %s %s: %s", target, unit, median <= target + 0 ? "ok" : "PAST TARGET")
            print line
        }'
}

for size in 2000 20000; do
    target=5
    [ "$size" -eq 20000 ] && target=60
    results="$out/results-$size"
    : >"$results"
    for ((i = 0; i < runs; i++)); do
        if ! "$bench" "$size" "$out/board-$size.step" >>"$results"; then
            echo "bench: step: run $((i + 1)) of $size components failed" >&2
        fi
        rm -f "$out/board-$size.step"
    done
    awk '{ print $1 }' "$results" | figure "step-export-$size-components" s "$target"
    awk '{ print $2 / 1024 }' "$results" | figure "step-export-$size-components-peak-memory" MiB ""
    awk '{ print $3 / 1048576 }' "$results" | figure "step-export-$size-components-file-size" MiB ""
done

# A board drilled like a real one: 5,000 vias (a few overlap and are cut) under 2,000 parts.
results="$out/results-holes"
: >"$results"
for ((i = 0; i < runs; i++)); do
    "$bench" 2000 "$out/board-holes.step" 5000 0.3 >>"$results" || echo "bench: step: run $((i + 1)) with holes failed" >&2
    rm -f "$out/board-holes.step"
done
awk '{ print $1 }' "$results" | figure "step-export-2000-components-5000-holes" s ""
exit 0
