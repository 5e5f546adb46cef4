// Independent readers of the written files, for the export tests only: xmllint for ECXML,
// KiCad's idf2vrml for the cleaned IDF (its VRML gives each body where the reader put it), and
// OpenCASCADE's STEP reader through the native probe built beside the program.
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { polygonExtent } from "./layerMap/raster";

export interface PlanarPoint {
  x: number;
  y: number;
}

export function hasTool(tool: string, args: string[]): boolean {
  return spawnSync(tool, args, { stdio: "ignore" }).error === undefined;
}

/** CI (scripts/test.sh) names the build folder; there every reader must be present. */
export const READERS_REQUIRED = process.env.BUILD_DIR !== undefined;
const BUILD_DIR = process.env.BUILD_DIR ?? path.resolve(import.meta.dirname, "../../build");
export const STEP_PROBE = path.join(BUILD_DIR, "tobrisk-step-probe");

export async function withTempFolder<T>(prefix: string, body: (folder: string) => T | Promise<T>): Promise<T> {
  const folder = mkdtempSync(path.join(tmpdir(), prefix));
  try {
    return await body(folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** xmllint's verdict on a document: null when well-formed, else its complaint. */
export function xmllintErrors(file: string): string | null {
  const run = spawnSync("xmllint", ["--noout", file], { encoding: "utf8" });
  return run.status === 0 ? null : run.stderr || `xmllint exit ${run.status}`;
}

/** The string value of an XPath expression, as xmllint reads the document. */
export function xmllintString(file: string, xpath: string): string {
  const run = spawnSync("xmllint", ["--xpath", `string(${xpath})`, file], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(run.stderr);
  return run.stdout;
}

export interface Idf2VrmlRun {
  status: number | null;
  output: string;
  /** The VRML written beside the board file; empty when none was. */
  wrl: string;
}

/** idf2vrml on the pair written into `folder`; `-m` adds its object-name mapping to the output. */
export function runIdf2vrml(folder: string, files: ReadonlyMap<string, string>, extraArgs: string[] = []): Idf2VrmlRun {
  let board = "";
  for (const [name, text] of files) {
    writeFileSync(path.join(folder, name), text);
    if (name.endsWith(".emn")) board = name;
  }
  const run = spawnSync("idf2vrml", ["-f", board, ...extraArgs], { cwd: folder, encoding: "utf8" });
  const wrlPath = path.join(folder, board.replace(/\.emn$/, ".wrl"));
  return { status: run.status, output: `${run.stdout}${run.stderr}`, wrl: existsSync(wrlPath) ? readFileSync(wrlPath, "utf8") : "" };
}

type VrmlItem = string | VrmlGroup;
interface VrmlGroup {
  items: VrmlItem[];
}

function parseVrmlGroups(text: string): VrmlGroup {
  const tokens = text.replace(/#[^\n]*/g, " ").match(/[{}[\]]|[^\s{}[\],]+/g) ?? [];
  const root: VrmlGroup = { items: [] };
  const stack = [root];
  for (const token of tokens) {
    if (token === "{" || token === "[") {
      const group: VrmlGroup = { items: [] };
      stack[stack.length - 1].items.push(group);
      stack.push(group);
    } else if (token === "}" || token === "]") {
      stack.pop();
    } else {
      stack[stack.length - 1].items.push(token);
    }
  }
  return root;
}

function groupAfter(group: VrmlGroup, name: string): VrmlGroup | undefined {
  const at = group.items.indexOf(name);
  const next = at < 0 ? undefined : group.items.slice(at + 1).find((item) => typeof item !== "string");
  return next as VrmlGroup | undefined;
}

function numbersAfter(group: VrmlGroup, name: string, count: number): number[] | undefined {
  const at = group.items.indexOf(name);
  return at < 0 ? undefined : group.items.slice(at + 1, at + 1 + count).map(Number);
}

function allPoints(group: VrmlGroup, out: number[][] = []): number[][] {
  group.items.forEach((item, k) => {
    if (typeof item === "string") return;
    if (group.items[k - 1] === "point") {
      const values = item.items.map(Number);
      for (let i = 0; i + 2 < values.length; i += 3) out.push([values[i], values[i + 1], values[i + 2]]);
    } else {
      allPoints(item, out);
    }
  });
  return out;
}

/** Rodrigues' rotation of v about the unit axis k by a radians. */
function rotate(v: number[], axis: number[], a: number): number[] {
  const n = Math.hypot(axis[0], axis[1], axis[2]) || 1;
  const k = axis.map((c) => c / n);
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  const dot = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const cross = [k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]];
  return v.map((c, i) => c * cos + cross[i] * sin + k[i] * dot * (1 - cos));
}

/**
 * The bodies of idf2vrml's VRML in its order (the board's components sorted by reference
 * designator, byte by byte): each body's points turned and moved onto the board.
 */
export function readVrmlBodies(wrl: string): (PlanarPoint & { z: number })[][] {
  const root = parseVrmlGroups(wrl);
  const world = groupAfter(root, "Transform");
  const children = world && groupAfter(world, "children");
  if (!children) return [];
  const transforms = children.items.filter((item, k): item is VrmlGroup => typeof item !== "string" && children.items[k - 1] === "Transform");
  const shared = new Map<string, number[][]>();
  // The first transform holds the board itself.
  return transforms.slice(1).map((body) => {
    const translation = numbersAfter(body, "translation", 3) ?? [0, 0, 0];
    const rotation = numbersAfter(body, "rotation", 4) ?? [0, 0, 1, 0];
    const inner = groupAfter(body, "children");
    const items = inner?.items ?? [];
    let local: number[][] = [];
    if (items[0] === "USE") local = shared.get(items[1] as string) ?? [];
    else if (items[0] === "DEF") {
      local = allPoints(inner!);
      shared.set(items[1] as string, local);
    } else if (inner) local = allPoints(inner);
    return local.map((p) => {
      const turned = rotate(p, rotation.slice(0, 3), rotation[3]);
      return { x: turned[0] + translation[0], y: turned[1] + translation[1], z: turned[2] + translation[2] };
    });
  });
}

/** Byte order of UTF-8 text, as a C++ std::map of std::string keys sorts it. */
export function compareUtf8(a: string, b: string): number {
  return Buffer.compare(Buffer.from(a, "utf8"), Buffer.from(b, "utf8"));
}

export interface StepSolid {
  name: string;
  /** xmin, ymin, zmin, xmax, ymax, zmax in mm. */
  box: [number, number, number, number, number, number];
}

/** The project exported by the native STEP command body and read back by OpenCASCADE. */
export function readStepSolids(folder: string, project: unknown): StepSolid[] {
  const input = path.join(folder, "project.json");
  writeFileSync(input, JSON.stringify(project));
  const run = spawnSync(STEP_PROBE, [input, path.join(folder, "board.step")], { encoding: "utf8", maxBuffer: 64 << 20 });
  if (run.status !== 0) throw new Error(`${STEP_PROBE} failed (${run.status}): ${run.stderr}`);
  return JSON.parse(run.stdout) as StepSolid[];
}

/** The centre of the extent of points. */
export function extentCentre(points: readonly PlanarPoint[]): PlanarPoint {
  const { minX, minY, maxX, maxY } = polygonExtent(points);
  return { x: (minX + maxX) / 2, y: (minY + maxY) / 2 };
}
