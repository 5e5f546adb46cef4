# Shared by the scripts in scripts/bench.d: source it, emit records, pipe them to bench_format.
#   . "$(dirname "$0")/lib/bench-lib.sh"
#   { bench_time my-figure 5 some-command args; echo "target my-figure 0.5 s"; } | bench_format
# Records are "sample <name> <value> <unit>", "stats <name> <median> <min> <max> <runs> <unit>"
# and "target <name> <value> <unit> [at-least]"; bench_format prints one figure line per name.
bench_top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$bench_top/build}"
TOBRISK_FIXTURES="${TOBRISK_FIXTURES:-$bench_top/tests/fixtures}"
export BUILD_DIR TOBRISK_FIXTURES

bench_format() { node "$bench_top/scripts/bench.d/lib/format.mjs"; }

# Runs a command $2 times and emits one sample of its wall time in seconds per run; the
# command's own output goes to standard error. Runs that fail are reported and not counted.
bench_time() {
    local name=$1 runs=$2 i start end
    shift 2
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        if "$@" >&2; then
            end=$(date +%s%N)
            echo "sample $name $(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }') s"
        else
            echo "$name: run $((i + 1)) failed: $*" >&2
        fi
    done
}

# Runs Vitest benchmark files (paths relative to web/) and emits a "stats" record per benchmark,
# in milliseconds, named by the benchmark's own name.
bench_vitest() {
    local report
    report="$(mktemp /tmp/tobrisk-vitest-bench.XXXXXX.json)"
    (cd "$bench_top/web" && npx vitest bench --run --outputJson "$report" "$@" >&2)
    node -e '
      const report = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
      for (const file of report.files) for (const group of file.groups) for (const b of group.benchmarks)
        console.log(`stats ${b.name} ${b.median} ${b.min} ${b.max} ${b.sampleCount} ms`);
    ' "$report"
    rm -f "$report"
}

# Runs the Playwright benchmark spec $2 of web/bench against the test host, which writes its
# figures to the file $3 (TOBRISK_BENCH_OUT). Says so under the label $1 and returns 1 when
# there is no test host or the run did not finish.
bench_testhost_spec() {
    local label=$1 spec=$2 out=$3 testhost="$BUILD_DIR/tobrisk-testhost"
    if [ ! -x "$testhost" ]; then
        echo "$label bench: no test host at $testhost (build first)" >&2
        return 1
    fi
    (cd "$bench_top/web" && TOBRISK_TESTHOST="$testhost" TOBRISK_BENCH_OUT="$out" \
        npx playwright test -c bench/playwright.config.ts "$spec" >&2) && return 0
    echo "$label bench: the run did not finish" >&2
    return 1
}
