#!/usr/bin/env bash
# Builds what the benchmarks need (as scripts/test.sh does), then runs every executable
# scripts/bench.d/*.sh in name order and prints their figure lines:
#   bench: <name>: median <v> <unit> (min <v>, max <v>, runs <n>)[; target <v> <unit>: ok|PAST TARGET]
# A figure past its target is printed as such and fails nothing: the script exits 0 unless the
# build fails. To add a benchmark, drop an executable script into scripts/bench.d/ (helpers in
# scripts/bench.d/lib/). CI does not run this.
set -uo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh" >&2 || { echo "bench: the build failed" >&2; exit 1; }
BUILD_DIR="${BUILD_DIR:-$top/build}"
export BUILD_DIR TOBRISK_FIXTURES="${TOBRISK_FIXTURES:-$top/tests/fixtures}"

for script in "$top"/scripts/bench.d/*.sh; do
    [ -f "$script" ] && [ -x "$script" ] || continue
    "$script"
    status=$?
    ((status == 0)) || echo "bench: $(basename "$script") ended with status $status" >&2
done
exit 0
