#!/usr/bin/env bash
# The IDF readers and the import's own work in Node, on the bench10k pair
# (web/import/idf/*.bench.ts). The real program's figures come from desktop.sh.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
{
    bench_vitest import/idf/parse.bench.ts import/idf/importFlow.bench.ts
    echo "target idf-import-flow-bench10k 300 ms"
} | bench_format
