#!/usr/bin/env bash
# The real program under its own display (tests/bench/desktop_bench.sh and its scenario table in
# tests/bench/bench_module.cpp): launch to the first paint of Home, the bench10k IDF import from
# the dialog's Accept to the status bar, and the web process's memory after it. When KiCad's
# idf2vrml is on the PATH it reads the same pair in the same run, and the ratio of our import
# to it is printed (paired run by run).
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
records="$(mktemp /tmp/tobrisk-desktop-bench.XXXXXX)"
trap 'rm -rf "$records" "${pair:-}"' EXIT
bash "$bench_top/tests/bench/desktop_bench.sh" >"$records"
runs="$(grep -c '^sample desktop-idf-import-bench10k ' "$records")"
if command -v idf2vrml >/dev/null && ((runs > 0)); then
    # idf2vrml writes its model beside the board file: read a copy.
    pair="$(mktemp -d /tmp/tobrisk-idf2vrml.XXXXXX)"
    cp "$TOBRISK_FIXTURES/idf/bench10k.emn" "$TOBRISK_FIXTURES/idf/bench10k.emp" "$pair/"
    (cd "$pair" && bench_time idf2vrml-bench10k "$runs" idf2vrml -f bench10k.emn) >>"$records" 2>/dev/null
    awk '$1 == "sample" && $2 == "desktop-idf-import-bench10k" { ours[++n] = $3 }
         $1 == "sample" && $2 == "idf2vrml-bench10k" { theirs[++m] = $3 }
         END { for (i = 1; i <= n && i <= m; i++) if (theirs[i] > 0)
                   printf "sample desktop-idf-import-vs-idf2vrml %.4f x\n", ours[i] / theirs[i] }' \
        "$records" >>"$records.ratio"
    cat "$records.ratio" >>"$records"
    rm -f "$records.ratio"
fi
bench_format <"$records"
