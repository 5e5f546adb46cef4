#!/usr/bin/env bash
# An import against a library of 100,000 parts, in Debian's Chromium through the test host
# (web/bench/libraryImport.bench.spec.ts): the real ODB++ fixture and the IDF 3.0 sample, from
# the menu click to the board in the status bar, first against an empty library (the floor on
# the machine as loaded now), then against 100,000 parts. Matching asks the library only for the
# parts the board names, so the library's size barely shows.
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
out="$(mktemp /tmp/tobrisk-library-import-bench.XXXXXX)"
trap 'rm -f "$out"' EXIT
bench_testhost_spec library-import libraryImport "$out"
{
  cat "$out"
  echo "target odb-import-altium-praxis-100k-library 3000 ms"
  echo "target idf-import-sample-100k-library 1000 ms"
} | bench_format
exit 0
