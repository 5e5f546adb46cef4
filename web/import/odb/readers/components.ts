// Packages of eda/data, shapes from fabrication loops, package outlines, footprint names or
// toeprints, and the combination of placement records into preview components.
import { tokenizeLine } from "@/import/archive";
import { boardToLocalOffset } from "@/project/placement";
import type { BoardOutlinePoint, GeoPoint } from "@/project/types";
import { isWithinModelReach } from "@/project/modelReach";
import { pointInPolygon, polygonArea } from "@/project/geometry/polygon";
import type { OdbPreviewComponent } from "../domain/diagnostics";
import { parseOutlineText, scaleLoops } from "./contours";
import { boundsOf } from "./bounds";
import { betterHint, scorePackageNameHint, scorePartNumberHint } from "./hints";
import { isTrimCode } from "./lineScan";
import type { FabLoopsBySide } from "./outline";
import type { OdbPlacementRecord } from "./cmpRecords";
import { isPositiveNumber } from "@/project/numbers";

export interface OdbPackageInfo {
  name: string;
  bbox?: { minX: number; minY: number; maxX: number; maxY: number };
  geometry?: BoardOutlinePoint[][];
}

const PKG_INDEX = /^#\s*PKG\s+(\d+)\s*$/i;

/**
 * Packages of an eda/data text by package index, in millimetres. A box or outline point past a
 * kilometre is left out and told to `report`, so no component takes that size.
 */
export function buildPackageMap(text: string, unitFactor: number, path = "eda/data", report: (message: string) => void = () => {}): Map<string, OdbPackageInfo> {
  const map = new Map<string, OdbPackageInfo>();
  // Lines by index: only "# PKG <n>" and "PKG ..." lines and a package's outline block matter;
  // the nets that fill most of the file are passed over by their first character, without a
  // string. Every line used is trimmed, so a CR before the LF needs no pattern to split on.
  const starts: number[] = [];
  for (let at = 0; ; ) {
    starts.push(at);
    const lf = text.indexOf("\n", at);
    if (lf < 0) break;
    at = lf + 1;
  }
  const count = starts.length;
  const lineAt = (k: number) => text.slice(starts[k], k + 1 < count ? starts[k + 1] - 1 : text.length).trim();
  let index: string | null = null;
  for (let i = 0; i < count; i++) {
    const end = i + 1 < count ? starts[i + 1] - 1 : text.length;
    let at = starts[i];
    while (at < end && isTrimCode(text.charCodeAt(at))) at++;
    const first = at < end ? text.charCodeAt(at) | 0x20 : 0;
    if (first !== 0x23 /* # */ && first !== 0x70 /* p */) continue;
    const line = lineAt(i);
    const idx = PKG_INDEX.exec(line);
    if (idx) {
      index = idx[1];
      continue;
    }
    if (index === null || !/^PKG\b/i.test(line)) continue;
    const semi = line.indexOf(";");
    const tokens = tokenizeLine(semi >= 0 ? line.slice(0, semi) : line).slice(1);
    if (tokens.length < 5) continue;
    const info: OdbPackageInfo = { name: tokens[0] };
    const nums = tokens.slice(1).map(Number).filter(Number.isFinite);
    if (nums.length >= 4) {
      const [minX, minY, maxX, maxY] = nums.slice(-4);
      const box = { minX: minX * unitFactor, minY: minY * unitFactor, maxX: maxX * unitFactor, maxY: maxY * unitFactor };
      if (!Object.values(box).every(isWithinModelReach)) {
        report(`Package ${info.name} of ${path}: its box is not finite numbers within 1 km (1,000,000 mm) and was not used.`);
      } else if (maxX > minX && maxY > minY) info.bbox = box;
    }
    const block: string[] = [];
    let j = i + 1;
    for (; j < count; j++) {
      const b = lineAt(j);
      if (PKG_INDEX.test(b) || b === "#" || /^(PKG|PIN)\b/i.test(b)) break;
      block.push(b);
      if (/^CE\b/i.test(b)) break;
    }
    i = j - 1;
    if (block.some((b) => b !== "")) {
      const { loops, dropped } = scaleLoops(parseOutlineText(block.join("\n")), unitFactor);
      if (dropped > 0) {
        report(`${dropped.toLocaleString()} outline point(s) of package ${info.name} of ${path} were dropped: not finite numbers within 1 km (1,000,000 mm).`);
      }
      if (loops.length > 0) info.geometry = loops;
    }
    map.set(index, info);
  }
  return map;
}

const CHIP_SIZES: [string, number, number][] = [
  ["0201", 0.6, 0.3],
  ["0402", 1, 0.5],
  ["0603", 1.6, 0.8],
  ["0805", 2, 1.25],
  ["1206", 3.2, 1.6],
  ["1210", 3.2, 2.5],
  ["2010", 5, 2.5],
  ["2512", 6.3, 3.2],
  ["2220", 5.7, 5],
];

export function footprintSizeFromName(name: string | undefined): { sizeX: number; sizeY: number; shapeHint: "rect" | "circle" } | null {
  if (!name) return null;
  const n = name.toLowerCase();
  for (let i = 0; i < n.length; i++) {
    for (const [code, x, y] of CHIP_SIZES) {
      if (n.startsWith(code, i)) {
        const round = /disc|circ|round|coil|fid/.test(n);
        return { sizeX: x, sizeY: y, shapeHint: round ? "circle" : "rect" };
      }
    }
  }
  const d = /(?:^|[^a-z0-9]|[_-])d(\d{2,5})(?=e|[^a-z0-9]|$)/.exec(n);
  if (d) {
    const v = Number(d[1]);
    const mm = v >= 1000 ? v / 1000 : v / 10;
    if (mm > 0.05 && mm < 200) return { sizeX: mm, sizeY: mm, shapeHint: "circle" };
  }
  // Starts only where a run of digits starts: from inside a run the match would fail the same
  // way again, once for every digit of a long run.
  const two = /(?<!\d)(\d+(?:\.\d+)?)\s*[x_]\s*(\d+(?:\.\d+)?)/.exec(n);
  if (two) {
    let a = Number(two[1]);
    let b = Number(two[2]);
    if (a > 0 && b > 0) {
      if (a > 20) a /= 1000;
      if (b > 20) b /= 1000;
      const round = /circ|round|disc|fid/.test(n) && Math.abs(a - b) < 0.2;
      return { sizeX: a, sizeY: b, shapeHint: round ? "circle" : "rect" };
    }
  }
  return null;
}

const toPartFrame = (r: OdbPlacementRecord, x: number, y: number) => boardToLocalOffset(x - r.x, y - r.y, r.rotation, r.side, "odb");

function rectangle(halfX: number, halfY: number): GeoPoint[] {
  return [
    { x: -halfX, y: -halfY, id: 1 },
    { x: halfX, y: -halfY, id: 2 },
    { x: halfX, y: halfY, id: 3 },
    { x: -halfX, y: halfY, id: 4 },
  ];
}

export function toeprintBox(r: OdbPlacementRecord): GeoPoint[][] | null {
  if (r.topPins.length < 2) return null;
  const b = boundsOf(r.topPins.map((p) => toPartFrame(r, p.x, p.y)))!;
  const w = Math.max(b.maxX - b.minX, 0.2);
  const h = Math.max(b.maxY - b.minY, 0.2);
  // Toeprints near the largest double on both sides span no finite box: no shape, as with one toeprint.
  if (!Number.isFinite(w) || !Number.isFinite(h)) return null;
  const margin = Math.min(Math.max(0.2 * Math.max(w, h), 0.1), 1.5);
  return [rectangle((w + 2 * margin) / 2, (h + 2 * margin) / 2)];
}

const bboxOf = (points: readonly { x: number; y: number }[]) => boundsOf(points) ?? { minX: 0, minY: 0, maxX: 0, maxY: 0 };

interface FabShape {
  loop: BoardOutlinePoint[];
  box: { minX: number; minY: number; maxX: number; maxY: number };
}

const fabShapeCache = new WeakMap<BoardOutlinePoint[][], FabShape[]>();

/** The loops that can shape a part (three points, more than 0.01 mm²), smallest area first. */
function fabShapesOf(loops: BoardOutlinePoint[][]): FabShape[] {
  let shapes = fabShapeCache.get(loops);
  if (shapes === undefined) {
    const sized = loops
      .filter((loop) => loop.length >= 3)
      .map((loop) => ({ loop, box: bboxOf(loop), area: polygonArea(loop) }))
      .filter((s) => s.area > 0.01);
    // A stable sort: among equal areas the loop drawn first stays first.
    sized.sort((a, b) => a.area - b.area);
    shapes = sized.map(({ loop, box }) => ({ loop, box }));
    fabShapeCache.set(loops, shapes);
  }
  return shapes;
}

/** Fills a record's shape from the step's fabrication loops, else from its package. */
export function completeRecord(r: OdbPlacementRecord, packages: Map<string, OdbPackageInfo>, fab: FabLoopsBySide | undefined): void {
  const loops = fab ? (r.side.toLowerCase().startsWith("bot") ? fab.BOTTOM : fab.TOP) : undefined;
  if (loops && loops.length > 0) {
    // The smallest loop around the position wins: tried smallest first, the first hit ends it.
    let best: FabShape | undefined;
    for (const shape of fabShapesOf(loops)) {
      const b = shape.box;
      if (r.x < b.minX || r.x > b.maxX || r.y < b.minY || r.y > b.maxY) continue;
      if (pointInPolygon(r.x, r.y, shape.loop)) {
        best = shape;
        break;
      }
    }
    if (best) {
      const local = best.loop.map((p, i) => ({ ...toPartFrame(r, p.x, p.y), id: i + 1 }));
      const b = bboxOf(local);
      r.pkgGeometry = [local];
      r.sizeX = Math.max(b.maxX - b.minX, 0.1);
      r.sizeY = Math.max(b.maxY - b.minY, 0.1);
      r.shapeHint = "rect";
      return;
    }
  }
  if (r.cmpPkgIndex === undefined) return;
  const pkg = packages.get(r.cmpPkgIndex);
  if (!pkg) return;
  r.packageNameHint = betterHint(r.packageNameHint, pkg.name, scorePackageNameHint);
  r.footprintHint = betterHint(r.footprintHint, pkg.name, scorePackageNameHint);
  if (pkg.geometry && pkg.geometry.length > 0) r.pkgGeometry = pkg.geometry;
  if (pkg.bbox) {
    r.sizeX = Math.max(pkg.bbox.maxX - pkg.bbox.minX, 0.1);
    r.sizeY = Math.max(pkg.bbox.maxY - pkg.bbox.minY, 0.1);
    r.shapeHint = "rect";
  }
}

/** Records of all files combined by reference designator; the first record is the base. */
export function combineRecords(records: Iterable<OdbPlacementRecord>): Map<string, OdbPlacementRecord> {
  const byRef = new Map<string, OdbPlacementRecord>();
  for (const r of records) {
    const base = byRef.get(r.refDes);
    if (!base) {
      byRef.set(r.refDes, r);
      continue;
    }
    base.packageNameHint = betterHint(base.packageNameHint, r.packageNameHint, scorePackageNameHint);
    base.cellNameHint = betterHint(base.cellNameHint, r.cellNameHint, scorePackageNameHint);
    base.cellClrTypeHint = betterHint(base.cellClrTypeHint, r.cellClrTypeHint, scorePackageNameHint);
    base.footprintHint = betterHint(base.footprintHint, r.footprintHint, scorePackageNameHint);
    let pn = betterHint(base.partNumberHint, r.partNumberHint, scorePartNumberHint);
    pn = betterHint(pn, r.manufacturerPartNumber, scorePartNumberHint);
    base.partNumberHint = betterHint(pn, r.partNo, scorePartNumberHint);
    if (base.height === undefined && r.height !== undefined) base.height = r.height;
    if (base.topPins.length === 0 && r.topPins.length > 0) base.topPins = r.topPins;
    if (!base.pkgGeometry && r.pkgGeometry) base.pkgGeometry = r.pkgGeometry;
    if ((base.sizeX === undefined || base.sizeY === undefined) && r.sizeX !== undefined && r.sizeY !== undefined) {
      base.sizeX = r.sizeX;
      base.sizeY = r.sizeY;
      base.shapeHint = r.shapeHint ?? base.shapeHint;
    }
  }
  return byRef;
}

/** The first of the hints that is neither absent nor empty, else "". */
function firstNonEmpty(a: string | undefined, b: string | undefined, c: string | undefined, d: string | undefined, e: string | undefined, f: string): string {
  if (a !== undefined && a !== "") return a;
  if (b !== undefined && b !== "") return b;
  if (c !== undefined && c !== "") return c;
  if (d !== undefined && d !== "") return d;
  if (e !== undefined && e !== "") return e;
  return f;
}

export function buildPreviewComponent(r: OdbPlacementRecord): OdbPreviewComponent {
  let sizeX: number | undefined;
  let sizeY: number | undefined;
  let shapeHint: "rect" | "circle" | undefined;
  if (isPositiveNumber(r.sizeX) && isPositiveNumber(r.sizeY)) {
    sizeX = r.sizeX;
    sizeY = r.sizeY;
    shapeHint = r.shapeHint ?? "rect";
  } else {
    const guess = footprintSizeFromName(r.footprintHint);
    if (guess) ({ sizeX, sizeY, shapeHint } = guess);
  }
  let geometry: GeoPoint[][] | null = r.pkgGeometry ?? null;
  if (!geometry && isPositiveNumber(sizeX) && isPositiveNumber(sizeY)) geometry = [rectangle(sizeX / 2, sizeY / 2)];
  if (!geometry) geometry = toeprintBox(r);
  const c: OdbPreviewComponent = {
    packageType: firstNonEmpty(r.packageNameHint, r.cellNameHint, r.cellClrTypeHint, r.footprintHint, r.pkg, r.refDes),
    partNumber: firstNonEmpty(r.partNumberHint, r.manufacturerPartNumber, r.partNo, r.componentDeviceType, r.pkg, r.refDes),
    refDes: r.refDes,
    x: r.x,
    y: r.y,
    rotation: r.rotation,
    side: r.side,
    footprint: r.footprintHint || null,
    geometry,
    active: true,
    visible: true,
  };
  if (r.height !== undefined) c.height = r.height;
  if (r.description !== undefined) c.description = r.description;
  if (sizeX !== undefined) c.sizeX = sizeX;
  if (sizeY !== undefined) c.sizeY = sizeY;
  if (shapeHint !== undefined) c.shapeHint = shapeHint;
  return c;
}
