#!/usr/bin/env bash
# The end-to-end test host's own cost: reading bench10k.emn (645 KB) through fs_read_binary_file
# as a browser asks for it (accepting Brotli), timed by curl from request to last byte.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
board="$TOBRISK_FIXTURES/idf/bench10k.emn"
host="$BUILD_DIR/tobrisk-testhost"
[ -x "$host" ] && [ -f "$board" ] || { echo "bench: testhost-replies: skipped (no test host or no bench10k.emn)"; exit 0; }

work="$(mktemp -d /tmp/tobrisk-bench-testhost.XXXXXX)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for attempt in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 30000))
    "$host" --port "$port" --home "$work" >"$work/host.log" 2>&1 &
    pid=$!
    for _ in $(seq 50); do grep -q listening "$work/host.log" && break; sleep 0.1; done
    grep -q listening "$work/host.log" && break
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""
done
[ -n "$pid" ] || { echo "bench: testhost-replies: skipped (the test host did not start)"; exit 0; }

body="{\"cmd\":\"fs_read_binary_file\",\"args\":{\"path\":\"$board\"}}"
times=()
for run in 1 2 3 4 5 6 7; do
    t="$(curl -s -o /dev/null -w '%{time_total}' -H 'Accept-Encoding: br, gzip, deflate' \
        -H 'Content-Type: application/json' --data "$body" "http://127.0.0.1:$port/__invoke")"
    times+=("$t")
done
python3 - "${times[@]}" <<'PY'
import statistics, sys
ms = [float(t) * 1000 for t in sys.argv[1:]]
print(f"bench: testhost fs_read_binary_file bench10k.emn: median {statistics.median(ms):.1f} ms "
      f"(min {min(ms):.1f}, max {max(ms):.1f}, runs {len(ms)}); target 500 ms: "
      + ("ok" if statistics.median(ms) <= 500 else "PAST TARGET"))
PY
exit 0
