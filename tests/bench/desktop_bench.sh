#!/usr/bin/env bash
# The desktop benchmark: starts the real program $BENCH_RUNS times (default 5) under its own
# Xvfb and openbox, each time with a fresh HOME, with the GTK module bench_module.cpp loaded; the
# module runs its scenario table in the page and prints "sample" and "target" records, which
# this script passes on to standard output (scripts/bench.d/desktop.sh formats them). Whatever
# else the program prints goes to standard error when a run fails.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$top/build}"
TOBRISK_FIXTURES="$(cd "${TOBRISK_FIXTURES:-$top/../shared/fixtures}" && pwd)"
export BUILD_DIR TOBRISK_FIXTURES
runs="${BENCH_RUNS:-5}"
module="$BUILD_DIR/tests/bench/libtobrisk-bench.so"
work="$(mktemp -d /tmp/tobrisk-bench.XXXXXX)"
. "$top/tests/desktop/session.sh"
trap 'desktop_stop; [ -n "${BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT

for f in "$BUILD_DIR/tobrisk" "$module"; do
    [ -f "$f" ] || { echo "desktop bench: $f is missing" >&2; exit 1; }
done
desktop_start_display "$work" || { echo "desktop bench: no display: $desktop_error" >&2; exit 1; }

for ((run = 1; run <= runs; run++)); do
    home="$work/home-$run"
    mkdir -p "$home"
    desktop_run "$home" "$work/run-$run.log" GTK_MODULES="$module" TOBRISK_FIXTURES="$TOBRISK_FIXTURES" \
        TOBRISK_BENCH_LAUNCHED_MS="$(($(date +%s%N) / 1000000))"
    app=$desktop_app
    wait_for 1200 sh -c "! kill -0 $app 2>/dev/null" || kill "$app" 2>/dev/null
    wait "$app" 2>/dev/null
    grep -E '^(sample|target) ' "$work/run-$run.log"
    # BENCH_MARKS=1: the page's performance marks of each run, on standard error.
    [ -z "${BENCH_MARKS:-}" ] || grep -E '^mark ' "$work/run-$run.log" >&2
    if ! grep -q '^bench-module: done' "$work/run-$run.log"; then
        echo "desktop bench: run $run did not finish; the program printed:" >&2
        tail -40 "$work/run-$run.log" >&2
    fi
done
exit 0
