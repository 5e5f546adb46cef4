#!/usr/bin/env node
// Turns benchmark samples into the figure lines every benchmark prints:
//   bench: <name>: median <v> <unit> (min <v>, max <v>, runs <n>)[; target <v> <unit>: ok|PAST TARGET]
//
// As a filter it reads lines from standard input, keeps figures in the order they first appear
// and prints one line per figure at the end:
//   sample <name> <value> <unit>                  one run's value
//   stats <name> <median> <min> <max> <runs> <unit>   a figure its harness summarised itself
//   target <name> <value> <unit> [at-least]       the figure's target (at most, unless at-least)
// Any other line goes to standard error, so a harness's own chatter stays visible but apart.
// Names hold no blanks or colons. Exits 0 whatever the figures say.
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

/** Three significant digits, never an exponent for the values benchmarks meet. */
export function formatValue(v) {
  if (!Number.isFinite(v)) return String(v);
  if (Math.abs(v) >= 1000) return String(Math.round(v));
  return String(Number(v.toPrecision(3)));
}

export function median(samples) {
  const s = [...samples].sort((a, b) => a - b);
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
}

/** { median, min, max, runs } of a list of samples. */
export function summarize(samples) {
  return { median: median(samples), min: Math.min(...samples), max: Math.max(...samples), runs: samples.length };
}

/**
 * One figure line. `target` is { value, unit, atLeast } or undefined; it is compared with the
 * median in the figure's own unit.
 */
export function benchLine(name, unit, stats, target) {
  const v = formatValue;
  let line = `bench: ${name}: median ${v(stats.median)} ${unit} (min ${v(stats.min)}, max ${v(stats.max)}, runs ${stats.runs})`;
  if (target !== undefined) {
    const ok = target.atLeast ? stats.median >= target.value : stats.median <= target.value;
    line += `; target ${v(target.value)} ${target.unit ?? unit}: ${ok ? "ok" : "PAST TARGET"}`;
  }
  return line;
}

/** Reads the filter's input lines and returns the figure lines, in first-seen order. */
export function formatRecords(lines) {
  const figures = new Map();
  const figure = (name) => {
    if (!figures.has(name)) figures.set(name, { samples: [], stats: undefined, unit: "", target: undefined });
    return figures.get(name);
  };
  const stray = [];
  for (const raw of lines) {
    const f = raw.trim().split(/\s+/);
    const num = (s) => (s !== undefined && s !== "" ? Number(s) : NaN);
    if (f[0] === "sample" && f.length === 4 && !Number.isNaN(num(f[2]))) {
      const fig = figure(f[1]);
      fig.samples.push(num(f[2]));
      fig.unit = f[3];
    } else if (f[0] === "stats" && f.length === 7 && f.slice(2, 6).every((s) => !Number.isNaN(num(s)))) {
      const fig = figure(f[1]);
      fig.stats = { median: num(f[2]), min: num(f[3]), max: num(f[4]), runs: num(f[5]) };
      fig.unit = f[6];
    } else if (f[0] === "target" && (f.length === 4 || (f.length === 5 && f[4] === "at-least")) && !Number.isNaN(num(f[2]))) {
      figure(f[1]).target = { value: num(f[2]), unit: f[3], atLeast: f[4] === "at-least" };
    } else if (raw.trim() !== "") {
      stray.push(raw);
    }
  }
  const out = [];
  for (const [name, fig] of figures) {
    const stats = fig.stats ?? (fig.samples.length ? summarize(fig.samples) : undefined);
    if (stats === undefined) continue; // a target without a figure: the figure was not measured
    out.push(benchLine(name, fig.unit, stats, fig.target));
  }
  return { lines: out, stray };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const input = [];
  const rl = createInterface({ input: process.stdin });
  rl.on("line", (l) => input.push(l));
  rl.on("close", () => {
    const { lines, stray } = formatRecords(input);
    for (const l of stray) process.stderr.write(l + "\n");
    for (const l of lines) process.stdout.write(l + "\n");
  });
}
