#!/usr/bin/env bash
# The desktop benchmark: starts the real program $BENCH_RUNS times (default 5) under its own
# Xvfb and openbox, each time with a fresh HOME, with the GTK module bench_module.cpp loaded; the
# module runs its scenario table in the page and prints "sample" and "target" records, which
# this script passes on to standard output (scripts/bench.d/desktop.sh formats them). Whatever
# else the program prints goes to standard error when a run fails. Just before each run of the
# program, the floor (bare_web_view.cpp, a bare web view of the same libraries) starts the same
# way and prints its own "desktop-floor-..." records, so run N of each can be paired; so does the
# framework floor ("desktop-framework-floor-...", the least page of the same framework) when it
# has been built. When
# KiCad's idf2vrml is on the PATH, each run that imported the bench10k pair is followed by one
# idf2vrml read of a copy of the same pair ("sample idf2vrml-bench10k"): ours, theirs, ours,
# theirs..., so a change in the machine's load falls on both sides of each pair.
# The input floors (bare_web_view.cpp with TOBRISK_BENCH_FLOOR_PAGE: a button showing a panel, a
# bare dialog over a translucent backdrop, a canvas of 10,000 rectangles, a WebGL scene of the
# bench board's 10,000 boxes) start the same way before each run of the program and time the same
# probe (input-latency) that the program's input rows run, so each row has a floor from its own
# run. Every start gets a GTK settings file without caret blinking: a blinking caret would change
# the pixels the probe watches.
# BENCH_BASELINE=<program>: another build of the program (an older commit's, say) starts right
# after each run of ours, with the same module and fresh HOME; its records carry "-baseline"
# after their names, so the two builds are measured in turns under the same load.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$top/build}"
TOBRISK_FIXTURES="$(cd "${TOBRISK_FIXTURES:-$top/tests/fixtures}" && pwd)"
export BUILD_DIR TOBRISK_FIXTURES
runs="${BENCH_RUNS:-5}"
module="$BUILD_DIR/tests/bench/libtobrisk-bench.so"
floor="$BUILD_DIR/tests/bench/bare-web-view"
export TOBRISK_BENCH_PROBE="$BUILD_DIR/tests/bench/input-latency"
work="$(mktemp -d /tmp/tobrisk-bench.XXXXXX)"
. "$top/tests/desktop/session.sh"
trap 'desktop_stop; [ -n "${BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

baseline="${BENCH_BASELINE:-}"
for f in "$BUILD_DIR/tobrisk" "$module" "$floor" "$TOBRISK_BENCH_PROBE" ${baseline:+"$baseline"}; do
    [ -f "$f" ] || { echo "desktop bench: $f is missing" >&2; exit 1; }
done
desktop_start_display "$work" || { echo "desktop bench: no display: $desktop_error" >&2; exit 1; }
# TOBRISK_BENCH_FRAMEWORK_FLOOR: the framework floor's built pages (scripts/bench.d/desktop.sh
# builds web/bench/framework-floor); it then starts after the floor, the same way.
framework_floor=""
if [ -f "${TOBRISK_BENCH_FRAMEWORK_FLOOR:-}/index.html" ]; then framework_floor="$TOBRISK_BENCH_FRAMEWORK_FLOOR"; fi
idf2vrml="$(command -v idf2vrml || true)"
if [ -n "$idf2vrml" ]; then
    # idf2vrml writes its model beside the board file: it reads a copy.
    mkdir -p "$work/idf2vrml"
    cp "$TOBRISK_FIXTURES/idf/bench10k.emn" "$TOBRISK_FIXTURES/idf/bench10k.emp" "$work/idf2vrml/"
fi

# fresh_home DIR: an empty HOME whose GTK settings keep the caret still.
fresh_home() {
    mkdir -p "$1/.config/gtk-3.0"
    printf '[Settings]\ngtk-cursor-blink=false\n' >"$1/.config/gtk-3.0/settings.ini"
}

# run_floor NAME RUN [VAR=VALUE...]: one start of the bare web view as NAME ("floor",
# "framework-floor"), with a fresh HOME; its records go to standard output.
run_floor() {
    local name=$1 run=$2
    shift 2
    fresh_home "$work/$name-home-$run"
    desktop_program="$floor" desktop_run "$work/$name-home-$run" "$work/$name-$run.log" "$@" \
        TOBRISK_BENCH_LAUNCHED_MS="$(($(date +%s%N) / 1000000))"
    wait_for 600 sh -c "! kill -0 $desktop_app 2>/dev/null" || kill "$desktop_app" 2>/dev/null
    wait "$desktop_app" 2>/dev/null
    grep -E '^sample ' "$work/$name-$run.log" ||
        { echo "desktop bench: $name run $run printed:" >&2; tail -20 "$work/$name-$run.log" >&2; }
    [ -z "${BENCH_MARKS:-}" ] || grep -E '^mark ' "$work/$name-$run.log" >&2
}

# run_program RUN SUFFIX: one start of the program ($desktop_program, else ours) with the module,
# its output in run-RUN-SUFFIX.log.
run_program() {
    local home="$work/home-$1$2"
    fresh_home "$home"
    desktop_run "$home" "$work/run-$1$2.log" GTK_MODULES="$module" TOBRISK_FIXTURES="$TOBRISK_FIXTURES" \
        TOBRISK_BENCH_LAUNCHED_MS="$(($(date +%s%N) / 1000000))"
    local app=$desktop_app
    # Every row runs in this one start (the list's 2D row tries rows until one shows): five minutes.
    wait_for 3000 sh -c "! kill -0 $app 2>/dev/null" || kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
}

for ((run = 1; run <= runs; run++)); do
    run_floor floor "$run"
    [ -z "$framework_floor" ] || run_floor framework-floor "$run" TOBRISK_BENCH_SERVE="$framework_floor"
    run_floor input-floor-menu "$run" TOBRISK_BENCH_FLOOR_PAGE=menu
    run_floor input-floor-dialog "$run" TOBRISK_BENCH_FLOOR_PAGE=dialog
    run_floor input-floor-canvas "$run" TOBRISK_BENCH_FLOOR_PAGE=canvas
    # The 3D floor only beside the orbit row (a WebGL scene keeps every core busy while it draws).
    if [ -z "${BENCH_ONLY:-}" ] || [[ ",$BENCH_ONLY," == *3d* ]]; then
        run_floor input-floor-webgl "$run" TOBRISK_BENCH_FLOOR_PAGE=webgl
    fi

    run_program "$run" ""
    grep -E '^(sample|target) ' "$work/run-$run.log"
    if [ -n "$baseline" ]; then
        desktop_program="$baseline" run_program "$run" -baseline
        sed -nE 's/^(sample|target) ([^ ]+)/\1 \2-baseline/p' "$work/run-$run-baseline.log"
        grep -q '^bench-module: done' "$work/run-$run-baseline.log" ||
            { echo "desktop bench: baseline run $run did not finish:" >&2; tail -40 "$work/run-$run-baseline.log" >&2; }
    fi
    if [ -n "$idf2vrml" ] && grep -q '^sample desktop-idf-import-bench10k ' "$work/run-$run.log"; then
        start=$(date +%s%N)
        if (cd "$work/idf2vrml" && "$idf2vrml" -f bench10k.emn >/dev/null 2>&1); then
            awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "sample idf2vrml-bench10k %.6f s\n", ns / 1e9 }'
        else
            echo "desktop bench: idf2vrml failed after run $run" >&2
        fi
    fi
    # BENCH_MARKS=1: the page's performance marks of each run, on standard error.
    [ -z "${BENCH_MARKS:-}" ] || grep -E '^mark ' "$work/run-$run.log" >&2
    if ! grep -q '^bench-module: done' "$work/run-$run.log"; then
        echo "desktop bench: run $run did not finish; the program printed:" >&2
        tail -40 "$work/run-$run.log" >&2
    fi
done
exit 0
