// Prints the web side's import graph between feature folders and counts the imports that point
// up: a folder low in the stack (the shell, the project record) that imports one above it.
//   node scripts/import-graph.mjs           summary: edges between folders, upward imports
//   node scripts/import-graph.mjs --list    every upward import, file by file
// Tests and benchmarks count too: they are code the next engineer changes with the rest.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

// Lower layers may be imported by higher ones, never the other way round. Folders on one layer
// are siblings: they may import each other without counting as upward.
const LAYERS = [
  ["shell", "testing"],
  ["project"],
  ["import", "library", "settings", "update", "help"],
  ["export"],
  ["home", "workspace"],
  ["app", "e2e", "bench", "scripts"],
];
const layerOf = new Map(LAYERS.flatMap((folders, layer) => folders.map((f) => [f, layer])));
const SKIP = new Set(["node_modules", "out", ".next", "public"]);

function sourceFiles(dir) {
  const files = [];
  for (const name of readdirSync(dir)) {
    if (SKIP.has(name)) continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) files.push(...sourceFiles(path));
    else if (/\.(ts|tsx|mjs)$/.test(name) && !name.endsWith(".d.ts")) files.push(path);
  }
  return files;
}

const SPECIFIER = /(?:\bfrom\s*|\bimport\s*\(\s*|^\s*import\s+)["']([^"']+)["']/gm;

function topFolder(path) {
  const rel = relative(root, path);
  return rel.includes(sep) ? rel.split(sep)[0] : null;
}

function targetOf(file, spec) {
  if (spec.startsWith("@/")) return join(root, spec.slice(2));
  if (spec.startsWith(".")) return resolve(dirname(file), spec);
  return null; // a package
}

const edges = new Map();
const upward = [];
for (const file of sourceFiles(root)) {
  const from = topFolder(file);
  if (from === null) continue;
  const text = readFileSync(file, "utf8");
  for (const match of text.matchAll(SPECIFIER)) {
    const target = targetOf(file, match[1]);
    if (target === null) continue;
    const to = topFolder(target);
    if (to === null || to === from) continue;
    const key = `${from} -> ${to}`;
    edges.set(key, (edges.get(key) ?? 0) + 1);
    const a = layerOf.get(from);
    const b = layerOf.get(to);
    if (a !== undefined && b !== undefined && b > a) upward.push(`${relative(root, file)} -> ${match[1]}`);
  }
}

for (const [key, count] of [...edges].sort()) console.log(`${key}: ${count}`);
if (process.argv.includes("--list")) for (const line of upward) console.log(`upward: ${line}`);
console.log(`upward imports: ${upward.length}`);
