#!/usr/bin/env bash
# The component library's whole-board operations (native, src/db/library_bench.cpp).
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
{
    "$BUILD_DIR/src/db/library_bench"
    echo "target library-import-10k-new 2000 ms"
    echo "target library-batch-lookup-10k-of-50k 100 ms"
} | bench_format
