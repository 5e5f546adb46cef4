#!/usr/bin/env bash
# The real program under its own display (tests/bench/desktop_bench.sh and its scenario table in
# tests/bench/bench_module.cpp): launch to the first paint of Home, the bench10k IDF import from
# the dialog's Accept to the status bar, and each process's memory once the import has settled.
# When KiCad's idf2vrml is on the PATH, desktop_bench.sh runs it on the same pair right after
# each program run, and the ratio of our import to it is printed pair by pair. The program's
# own process after the import is printed over the floor's (a bare web view of the same
# libraries) when the run has that figure, else over the program's own empty Home.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
records="$(mktemp /tmp/tobrisk-desktop-bench.XXXXXX)"
odb="$(mktemp -d /tmp/tobrisk-desktop-odb.XXXXXX)"
trap 'rm -rf "$records" "$odb"' EXIT
# The ODB++ scenario imports the synthetic job of web/import/odb/bench, written here.
(cd "$bench_top/web" && TOBRISK_ODB_BENCH_OUT="$odb/odb10k.tgz" npx vitest bench --run import/odb/bench/preview.bench.ts -t odb-preview-bench10k-zip) >/dev/null 2>&1
TOBRISK_BENCH_ODB_ARCHIVE="$odb/odb10k.tgz" bash "$bench_top/tests/bench/desktop_bench.sh" >"$records"
# pairs over|ratio NAME OURS THEIRS UNIT [TARGET]: for each run i, sample i of OURS minus (over)
# or divided by (ratio) sample i of THEIRS; nothing when THEIRS has no samples.
pairs() {
    awk -v name="$2" -v a="$3" -v b="$4" -v op="$1" -v unit="$5" \
        '$1 == "sample" && $2 == a { ours[++n] = $3 } $1 == "sample" && $2 == b { theirs[++m] = $3 }
         END { for (i = 1; i <= n && i <= m; i++) if (op == "over" || theirs[i] > 0)
                   printf "sample %s %.4f %s\n", name, op == "over" ? ours[i] - theirs[i] : ours[i] / theirs[i], unit }' \
        "$records" >"$records.pair"
    [ -s "$records.pair" ] && [ -n "${6:-}" ] && echo "target $2 $6 $5" >>"$records"
    cat "$records.pair" >>"$records"
    rm -f "$records.pair"
}
pairs ratio desktop-idf-import-vs-idf2vrml desktop-idf-import-bench10k idf2vrml-bench10k x 0.7
if grep -q '^sample desktop-floor-program-resident-memory ' "$records"; then
    pairs over desktop-idf-program-memory-over-floor desktop-idf-program-resident-memory \
        desktop-floor-program-resident-memory MB 40
else
    pairs over desktop-idf-program-memory-over-empty-home desktop-idf-program-resident-memory \
        desktop-home-program-resident-memory MB
fi
bench_format <"$records"
