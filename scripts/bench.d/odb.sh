#!/usr/bin/env bash
# The ODB++ preview in Node on a synthetic 10,000-component job of about 20 MB unpacked
# (web/import/odb/bench/): the time from the archive's bytes to the result for .tgz and .zip,
# and the parse's peak resident memory over the unpacked size, each probe in a process of its
# own. The real program's import of the same archive comes from desktop.sh.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
work="$(mktemp -d /tmp/tobrisk-odb-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
archive="$work/bench10k.tgz"
{
    TOBRISK_ODB_BENCH_OUT="$archive" bench_vitest import/odb/bench/preview.bench.ts
    echo "target odb-preview-bench10k-tgz 1500 ms"
    echo "target odb-preview-bench10k-zip 1500 ms"
    if [ -f "$archive" ]; then
        for ((i = 0; i < ${BENCH_RUNS:-5}; i++)); do
            (cd "$bench_top/web" && TOBRISK_ODB_MEMORY_PROBE="$archive" TOBRISK_ODB_MEMORY_UNPACKED="$(cat "$archive.size")" \
                npx vitest run --pool=forks import/odb/bench/memory.probe.test.ts) | grep -E '^sample ' || true
        done
        echo "target odb-preview-bench10k-peak-memory-ratio 3 x"
    fi
} | bench_format
