#!/usr/bin/env bash
# The STEP solid export of large synthetic boards (native, src/step_export/step_bench.cpp):
# time, peak memory and file size of one export per run, five runs per board.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
bench="$BUILD_DIR/src/step_export/step_bench"
runs=5
out="$(mktemp -d /tmp/tobrisk-step-bench.XXXXXX)"
trap 'rm -rf "$out"' EXIT

if [ ! -x "$bench" ]; then
    echo "bench: step: $bench is missing (build first)" >&2
    exit 0
fi

# Runs one board $runs times and emits the samples of each figure under the name $1.
# step_bench prints "<seconds> <peak KiB> <file bytes>".
step_samples() {
    local name=$1 i line
    shift
    for ((i = 0; i < runs; i++)); do
        if line="$("$bench" "$@" "$out/board.step")"; then
            read -r seconds peak bytes <<<"$line"
            echo "sample $name $seconds s"
            echo "sample $name-peak-memory $(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }') MiB"
            echo "sample $name-file-size $(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1048576 }') MiB"
        else
            echo "bench: step: run $((i + 1)) of $name failed" >&2
        fi
        rm -f "$out/board.step"
    done
}

{
    step_samples step-export-2000-components 2000
    echo "target step-export-2000-components 5 s"
    step_samples step-export-20000-components 20000
    echo "target step-export-20000-components 60 s"
    # A board drilled like a real one: 5,000 vias (a few overlap and are cut) under 2,000 parts.
    step_samples step-export-2000-components-5000-holes 2000 5000 0.3
    # Milled cut-outs: 3,000 slots in the outline, each checked against the others.
    step_samples step-export-200-components-3000-cutouts 200 0 0.3 3000
    # An outline traced point by point: 8,000 points along its top edge.
    step_samples step-export-8000-point-outline 200 0 0.3 0 8000
    echo "target step-export-8000-point-outline 5 s"
    # 1,000 holes of 6 mm scattered so that most overlap another, some across the edge.
    step_samples step-export-1000-overlapping-holes 200 1000 6
    echo "target step-export-1000-overlapping-holes 5 s"
    # 1,000 holes of 20 mm: they overlap into one group that crosses the board's edges and cuts
    # it into many pieces.
    step_samples step-export-1000-holes-20mm-across-the-edge 200 1000 20
    echo "target step-export-1000-holes-20mm-across-the-edge 5 s"
    # Boards that once took long, sent as the project's JSON through the command's body.
    # An outline with a slit of no width and 800 overlapping 0.5 mm mouse bites across its
    # bottom edge (the kernel's cut of them took 12 s; the same holes on a plain outline 0.2 s).
    step_samples step-export-slit-800-mouse-bites --board slit-mouse-bites 800
    echo "target step-export-slit-800-mouse-bites 2 s"
    # A round board traced as 8,000 points on its circle.
    step_samples step-export-8000-point-circle --board traced-circle 8000
    echo "target step-export-8000-point-circle 2 s"
    # 200 holes of 5 mm, each centre 0.1 µm along from the last: one hole to the plane work.
    step_samples step-export-200-coincident-holes --board coincident-holes 200
    echo "target step-export-200-coincident-holes 1 s"
} | bench_format
exit 0
