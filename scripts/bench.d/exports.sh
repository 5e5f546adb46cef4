#!/usr/bin/env bash
# The client-side exports in Node (web/export/exports.bench.ts): the IDF, ECXML and workbook
# writers on the bench10k pair, the ODB++ re-export and the layer map on the Altium fixture.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
bench_vitest export/exports.bench.ts | bench_format
