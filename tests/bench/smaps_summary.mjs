#!/usr/bin/env node
// Where a process's resident memory is, from a mappings file that BENCH_SMAPS=<dir> saved:
//   node tests/bench/smaps_summary.mjs <figure>.smaps [<floor>.smaps]
// One line per library (its resident pages, and of them the ones the process wrote itself, such
// as relocated tables) and per class of anonymous region by size (the allocators' small regions,
// the script heap's and buffers' large ones), largest first; with a second file, each line also
// gives the difference to it (the floor's bare web view, say).
import { readFileSync } from "node:fs";

const MB = 1024;  // the file counts in kB

function sizeClass(kb) {
  if (kb >= 64 * MB) return ">=64M";
  if (kb >= 16 * MB) return "16-64M";
  if (kb >= 4 * MB) return "4-16M";
  if (kb >= MB) return "1-4M";
  return "<1M";
}

/** Resident and anonymous kB of each group of mappings in a smaps text. */
export function groups(text) {
  const out = new Map();
  let key = null;
  for (const line of text.split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const kb = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1024;
      const name = head[4].trim();
      key = name.startsWith("/") ? name.split("/").pop() : name || `anonymous ${head[3]} ${sizeClass(kb)}`;
      if (!out.has(key)) out.set(key, { rss: 0, anon: 0, count: 0 });
      out.get(key).count++;
      continue;
    }
    const field = /^(Rss|Anonymous):\s+(\d+) kB/.exec(line);
    if (field && key) out.get(key)[field[1] === "Rss" ? "rss" : "anon"] += Number(field[2]);
  }
  return out;
}

const [file, floorFile] = process.argv.slice(2);
if (!file) {
  console.error("usage: smaps_summary.mjs <figure>.smaps [<floor>.smaps]");
  process.exit(2);
}
const seen = groups(readFileSync(file, "utf8"));
const floor = floorFile ? groups(readFileSync(floorFile, "utf8")) : new Map();
const mb = (kb) => (kb / MB).toFixed(1).padStart(7);
let total = 0;
for (const g of seen.values()) total += g.rss;
console.log(`${mb(total)} MB resident in ${file}`);
const rows = [...seen].filter(([, g]) => g.rss >= 256).sort((a, b) => b[1].rss - a[1].rss);
for (const [key, g] of rows) {
  const more = g.rss - (floor.get(key)?.rss ?? 0);
  const versus = floorFile ? `  ${more >= 0 ? "+" : ""}${(more / MB).toFixed(1)} vs floor` : "";
  const library = !key.startsWith("anonymous") && !key.startsWith("[");
  const written = library && g.anon ? `  (${(g.anon / MB).toFixed(1)} written)` : "";
  console.log(`${mb(g.rss)} MB ${String(g.count).padStart(4)}x ${key}${written}${versus}`);
}
