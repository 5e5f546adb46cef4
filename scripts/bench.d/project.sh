#!/usr/bin/env bash
# The store's normalisation of a 10,000-component project (web/project/bench/).
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
bench_vitest project/bench/normalize.bench.ts | bench_format
