#!/usr/bin/env bash
# The component list on a 20,000-placement board, in Debian's Chromium through the test host:
# the frame of a full re-render after a sort, each frame of a fast scroll (both from the frame's
# begin to the end of its work), and a search keystroke to the screen, each also as the main
# thread's CPU time (a trace's), which a shared machine's load leaves be.
# Prints one "bench:" line per figure; exits 0 whatever the figures are.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/bench-lib.sh"
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
bench_testhost_spec workspace componentList "$out" || exit 0
node - "$out" <<'JS'
const figures = JSON.parse(require("node:fs").readFileSync(process.argv[2], "utf8"));
const fmt = (v) => v.toFixed(1);
function line(name, values, target) {
  const s = [...values].sort((a, b) => a - b);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  const verdict = median <= target ? "ok" : "PAST TARGET";
  console.log(`bench: ${name}: median ${fmt(median)} ms (min ${fmt(s[0])}, max ${fmt(s[s.length - 1])}, runs ${s.length}); target ${target} ms: ${verdict}`);
}
line("workspace list re-render frame after a sort, 20000 components", figures.render, 16);
line("workspace list first sort frame after an edit, 20000 components", figures.firstSort, 16);
line("workspace list scroll frame, 20000 components", figures.scroll, 16);
line("workspace list worst scroll frame of a run, 20000 components", figures.worst, 16);
line("workspace list search keystroke to screen, 20000 components", figures.search, 50);
// The same spans as main-thread CPU time from a trace: what the page costs, whatever else runs.
line("workspace list re-render after a sort, main-thread CPU, 20000 components", figures.renderCpu, 16);
line("workspace list first sort after an edit, main-thread CPU, 20000 components", figures.firstSortCpu, 16);
line("workspace list scroll frame, main-thread CPU, 20000 components", figures.scrollCpu, 16);
line("workspace list worst scroll frame of a run, main-thread CPU, 20000 components", figures.worstCpu, 16);
line("workspace list search keystroke, main-thread CPU, 20000 components", figures.searchCpu, 50);
JS
exit 0
