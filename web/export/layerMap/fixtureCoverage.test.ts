// The Altium fixture's copper layers against a reader of their features written for this test
// alone: it asks, at jittered sample points over the board, which feature drawn last covers the
// point (exact point-in-shape tests, no raster), and counts the points that end in copper.
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

import { fixturePath } from "@/testing/fixtures";

import { entryText, readArchive, type ArchiveEntry } from "@/import/archive";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview } from "@/import/odb/flow/buildProject";

import { exportMaterialMapFromCanonicalProject } from "./materialMap";

const FIXTURES = fixturePath();

interface Sampled {
  box: [number, number, number, number];
  erase: boolean;
  has: (x: number, y: number) => boolean;
}

type Xy = [number, number];

function insideEvenOdd(x: number, y: number, poly: readonly Xy[]): boolean {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i];
    const [xj, yj] = poly[j];
    if (yi > y !== yj > y && x < xj + ((xi - xj) * (y - yj)) / (yi - yj)) inside = !inside;
  }
  return inside;
}

function segmentDistance(x: number, y: number, ax: number, ay: number, bx: number, by: number): number {
  const dx = bx - ax;
  const dy = by - ay;
  const l2 = dx * dx + dy * dy;
  const t = l2 === 0 ? 0 : Math.max(0, Math.min(1, ((x - ax) * dx + (y - ay) * dy) / l2));
  return Math.hypot(x - ax - t * dx, y - ay - t * dy);
}

/** Symbol containment about its origin; sizes in microns (the fixture is a millimetre job). */
function symbolTest(name: string): ((x: number, y: number) => boolean) | "round" | null {
  let m: RegExpExecArray | null;
  const um = (v: string) => Number(v) / 1000;
  if ((m = /^r([\d.]+)$/.exec(name))) return "round";
  if ((m = /^s([\d.]+)$/.exec(name))) {
    const h = um(m[1]) / 2;
    return (x, y) => Math.abs(x) <= h && Math.abs(y) <= h;
  }
  if ((m = /^rect([\d.]+)x([\d.]+)(?:xr([\d.]+))?$/.exec(name))) {
    const [w, h, r] = [um(m[1]) / 2, um(m[2]) / 2, m[3] ? um(m[3]) : 0];
    return (x, y) => {
      const ax = Math.abs(x);
      const ay = Math.abs(y);
      if (ax > w || ay > h) return false;
      if (ax <= w - r || ay <= h - r) return true;
      return Math.hypot(ax - (w - r), ay - (h - r)) <= r;
    };
  }
  if ((m = /^oval([\d.]+)x([\d.]+)$/.exec(name))) {
    const [w, h] = [um(m[1]), um(m[2])];
    const r = Math.min(w, h) / 2;
    const half = (Math.max(w, h) - 2 * r) / 2;
    return w >= h ? (x, y) => segmentDistance(x, y, -half, 0, half, 0) <= r : (x, y) => segmentDistance(x, y, 0, -half, 0, half) <= r;
  }
  return null;
}

function arcPolyline(sx: number, sy: number, ex: number, ey: number, cx: number, cy: number, clockwise: boolean): Xy[] {
  const r = Math.hypot(sx - cx, sy - cy);
  const a0 = Math.atan2(sy - cy, sx - cx);
  let sweep = Math.atan2(ey - cy, ex - cx) - a0;
  if (Math.hypot(ex - sx, ey - sy) < 1e-9) sweep = clockwise ? -2 * Math.PI : 2 * Math.PI;
  else if (clockwise) while (sweep >= 0) sweep -= 2 * Math.PI;
  else while (sweep <= 0) sweep += 2 * Math.PI;
  const n = Math.max(2, Math.ceil(Math.abs(sweep) / 0.002));
  return Array.from({ length: n + 1 }, (_, k) => [cx + r * Math.cos(a0 + (sweep * k) / n), cy + r * Math.sin(a0 + (sweep * k) / n)] as Xy);
}

/** The features of one millimetre layer as point tests, in file order. */
function sampledFeatures(text: string): Sampled[] {
  const table = new Map<string, string>();
  const out: Sampled[] = [];
  let contours: { poly: Xy[]; hole: boolean }[] | null = null;
  let surfaceErase = false;
  for (const raw of text.split("\n")) {
    const t = raw.split(";")[0].trim().split(/\s+/);
    if (t[0].startsWith("$")) table.set(t[0].slice(1), t[1]);
    const n = t.map(Number);
    if (contours) {
      if (t[0] === "OB") contours.push({ poly: [[n[1], n[2]]], hole: t[3] === "H" });
      else if (t[0] === "OS") contours.at(-1)!.poly.push([n[1], n[2]]);
      else if (t[0] === "OC") {
        const poly = contours.at(-1)!.poly;
        const [sx, sy] = poly.at(-1)!;
        poly.push(...arcPolyline(sx, sy, n[1], n[2], n[3], n[4], t[5] === "Y").slice(1));
      } else if (t[0] === "SE") {
        const c = contours;
        const pts = c.flatMap((k) => k.poly);
        out.push({
          box: [Math.min(...pts.map((p) => p[0])), Math.min(...pts.map((p) => p[1])), Math.max(...pts.map((p) => p[0])), Math.max(...pts.map((p) => p[1]))],
          erase: surfaceErase,
          has: (x, y) => c.reduce((s, k) => s + (insideEvenOdd(x, y, k.poly) ? (k.hole ? -1 : 1) : 0), 0) > 0,
        });
        contours = null;
      }
      continue;
    }
    if (t[0] === "S") {
      contours = [];
      surfaceErase = t[1] === "N";
    } else if (t[0] === "P") {
      const [x, y] = [n[1], n[2]];
      const sym = symbolTest(table.get(t[3])!);
      const orient = n[6] || 0;
      if (sym === null) throw new Error(`symbol ${table.get(t[3])}`);
      const angle = orient === 8 || orient === 9 ? n[7] : (orient % 4) * 90;
      const mirror = orient === 9 || (orient >= 4 && orient <= 7);
      const r = sym === "round" ? Number(/^r([\d.]+)$/.exec(table.get(t[3])!)![1]) / 2000 : 0;
      const a = (angle * Math.PI) / 180;
      const reach = sym === "round" ? r : 6;
      out.push({
        box: [x - reach, y - reach, x + reach, y + reach],
        erase: t[4] === "N",
        has:
          sym === "round"
            ? (px, py) => Math.hypot(px - x, py - y) <= r
            : (px, py) => {
                // Undo the clockwise turn, then the mirror.
                const dx = px - x;
                const dy = py - y;
                const lx = dx * Math.cos(a) - dy * Math.sin(a);
                const ly = dx * Math.sin(a) + dy * Math.cos(a);
                return sym(mirror ? -lx : lx, ly);
              },
      });
    } else if (t[0] === "L" || t[0] === "A") {
      const name = table.get(t[0] === "L" ? t[5] : t[7])!;
      const r = Number(/^r([\d.]+)$/.exec(name)![1]) / 2000;
      const line: Xy[] = t[0] === "L" ? [[n[1], n[2]], [n[3], n[4]]] : arcPolyline(n[1], n[2], n[3], n[4], n[5], n[6], t[10] === "Y");
      const xs = line.map((p) => p[0]);
      const ys = line.map((p) => p[1]);
      out.push({
        box: [Math.min(...xs) - r, Math.min(...ys) - r, Math.max(...xs) + r, Math.max(...ys) + r],
        erase: (t[0] === "L" ? t[6] : t[8]) === "N",
        has: (px, py) => line.some((p, i) => i > 0 && segmentDistance(px, py, line[i - 1][0], line[i - 1][1], p[0], p[1]) <= r),
      });
    }
  }
  return out;
}

/** The share of sample points over the board that end in copper. */
function sampledRatio(features: Sampled[], drills: Sampled[], negative: boolean, onBoard: (x: number, y: number) => boolean, box: [number, number, number, number]): number {
  const bucket = 0.5;
  const [x0, y0, x1, y1] = box;
  const cols = Math.ceil((x1 - x0) / bucket) + 1;
  const rows = Math.ceil((y1 - y0) / bucket) + 1;
  const index = (list: Sampled[]) => {
    const grid: number[][] = Array.from({ length: cols * rows }, () => []);
    list.forEach((f, i) => {
      for (let r = Math.max(0, Math.floor((f.box[1] - y0) / bucket)); r <= Math.min(rows - 1, Math.floor((f.box[3] - y0) / bucket)); r++)
        for (let c = Math.max(0, Math.floor((f.box[0] - x0) / bucket)); c <= Math.min(cols - 1, Math.floor((f.box[2] - x0) / bucket)); c++) grid[r * cols + c].push(i);
    });
    return grid;
  };
  const fIndex = index(features);
  const dIndex = index(drills);
  let seed = 12345;
  const jitter = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
  const nx = 900;
  const ny = Math.round((nx * (y1 - y0)) / (x1 - x0));
  let board = 0;
  let copper = 0;
  for (let j = 0; j < ny; j++) {
    for (let i = 0; i < nx; i++) {
      const x = x0 + ((i + jitter()) * (x1 - x0)) / nx;
      const y = y0 + ((j + jitter()) * (y1 - y0)) / ny;
      if (!onBoard(x, y)) continue;
      board++;
      const cell = Math.floor((y - y0) / bucket) * cols + Math.floor((x - x0) / bucket);
      let covered = false;
      const list = fIndex[cell];
      for (let k = list.length - 1; k >= 0; k--) {
        const f = features[list[k]];
        if (f.has(x, y)) {
          covered = !f.erase;
          break;
        }
      }
      if (negative) covered = !covered;
      if (covered && dIndex[cell].some((k) => drills[k].has(x, y))) covered = false;
      if (covered) copper++;
    }
  }
  return copper / board;
}

describe("layer map of the Altium fixture", () => {
  it("measures each copper layer as the independent reading does, within 0.01", async () => {
    const name = "altium-praxis.tgz";
    const bytes = readFileSync(path.join(FIXTURES, "odb", name));
    const file = new File([bytes], name);
    const project = buildProjectFromOdbPreview(await parseOdbPreview(file, { rotationMode: "raw" }));
    const entries = await readArchive({ name, arrayBuffer: async () => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length) });
    const text = (tail: string) => entryText(entries.find((e: ArchiveEntry) => e.path.toLowerCase().endsWith(tail))!);
    const matrix = text("matrix/matrix");
    const negative = (layer: string) => new RegExp(`NAME=${layer}\\s+POLARITY=NEGATIVE`, "i").test(matrix);

    const profile = text("steps/pcb/profile")
      .split("\n")
      .filter((l) => /^O[BS] /.test(l))
      .map((l) => l.split(/\s+/).slice(1, 3).map(Number) as Xy);
    const holes = project.board.drilledHoles ?? [];
    const onBoard = (x: number, y: number) => insideEvenOdd(x, y, profile) && holes.every((h) => Math.hypot(x - h.x, y - h.y) > Math.max(0.1, h.dia / 2));
    const box: [number, number, number, number] = [
      Math.min(...profile.map((p) => p[0])),
      Math.min(...profile.map((p) => p[1])),
      Math.max(...profile.map((p) => p[0])),
      Math.max(...profile.map((p) => p[1])),
    ];
    // The one drill layer runs from the bottom layer to the top one: it crosses all four.
    const drills = sampledFeatures(text("layers/drill_plated_bottom-top/features"));

    const result = await exportMaterialMapFromCanonicalProject({ project, odbFile: file });
    const out = await readArchive({ name: "map.zip", arrayBuffer: async () => (await result.blob.arrayBuffer()) as ArrayBuffer });
    const rows = new Map(
      new TextDecoder()
        .decode(out.find((e) => e.path === "layer_map.csv")!.data)
        .split("\n")
        .slice(1)
        .map((l) => l.split(","))
        .map((c) => [c[0], Number(c[8])] as const),
    );
    const figures: string[] = [];
    for (const layer of ["TOP_LAYER", "INT1__GND_", "INT2__PWR_", "BOTTOM_LAYER"]) {
      const expected = sampledRatio(sampledFeatures(text(`layers/${layer.toLowerCase()}/features`)), drills, negative(layer), onBoard, box);
      figures.push(`${layer}: map ${rows.get(layer)!.toFixed(4)}, independent ${expected.toFixed(4)}`);
      expect(Math.abs(rows.get(layer)! - expected), layer).toBeLessThan(0.01);
    }
    console.log(figures.join("\n"));
  }, 120_000);
});
