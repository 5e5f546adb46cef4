// The library pages take their text colours from the theme tokens; these are the pairs they use,
// measured in both themes against the 4.5:1 that body text needs.
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const css = readFileSync(path.resolve(import.meta.dirname, "../app/globals.css"), "utf8");

function tokens(selector: string): Map<string, string> {
  const start = css.indexOf(`${selector} {`);
  const block = css.slice(start, css.indexOf("}", start));
  return new Map([...block.matchAll(/--([\w-]+):\s*(#[0-9a-f]{3,8})\s*;/gi)].map((m) => [m[1], m[2]]));
}

const light = tokens(":root");
const dark = new Map([...light, ...tokens(".dark")]);

type Rgba = [number, number, number, number];

function hex(value: string): Rgba {
  let h = value.slice(1);
  if (h.length === 3) h = [...h].map((c) => c + c).join("");
  const n = (i: number) => parseInt(h.slice(i, i + 2), 16);
  return [n(0), n(2), n(4), h.length === 8 ? n(6) / 255 : 1];
}

/** `top` laid over `below`, with `alpha` more transparency on top. */
const over = (top: Rgba, below: Rgba, alpha = 1): Rgba => {
  const a = top[3] * alpha;
  return [0, 1, 2].map((i) => top[i] * a + below[i] * (1 - a)).concat(1) as Rgba;
};

function luminance([r, g, b]: Rgba): number {
  const lin = (c: number) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// [what, text token, background as a function of the theme]
const PAIRS: Array<[string, string, (t: Map<string, string>) => Rgba]> = [
  ["table headers, pager texts, notes and dialog field labels", "muted-foreground", (t) => hex(t.get("background")!)],
  ["the notes of a row under the pointer (muted at half strength)", "muted-foreground", (t) => over(hex(t.get("muted")!), hex(t.get("background")!), 0.5)],
  ["body text", "foreground", (t) => hex(t.get("background")!)],
  ["primary buttons and the active tab", "primary-foreground", (t) => hex(t.get("primary")!)],
  ["the delete action", "destructive", (t) => hex(t.get("background")!)],
  ["the delete action under the pointer", "background", (t) => hex(t.get("destructive")!)],
];

describe("theme tokens of the library pages", () => {
  for (const [theme, t] of [["light", light], ["dark", dark]] as const) {
    it.each(PAIRS)(`${theme}: %s reach 4.5:1`, (_what, text, background) => {
      const bg = background(t);
      expect(contrast(over(hex(t.get(text)!), bg), bg)).toBeGreaterThanOrEqual(4.5);
    });
  }

  it("the pages name no fixed text colour", () => {
    const dir = import.meta.dirname;
    for (const file of readdirSync(dir).filter((f) => f.endsWith(".tsx") && !f.includes(".test."))) {
      const source = readFileSync(path.join(dir, file), "utf8");
      expect(source.match(/\btext-(neutral|gray|zinc|slate|red|blue|green)-\d+/g) ?? [], file).toEqual([]);
    }
  });
});
