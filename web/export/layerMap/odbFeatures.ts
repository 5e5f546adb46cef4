// The drawn features of each layer of one step of an ODB++ archive, in millimetres: surface
// contours as polygons, pad records as discs and line records as strokes.
import { entryText, readArchive, tokenizeLine, type ArchiveFile } from "@/import/archive";

import { readMatrixBoardLayers } from "../odb/thermalLayers";
import type { MapPoint, OdbLayerFeatures } from "./raster";

const MATRIX_PATH = /(?:^|\/)matrix\/matrix$/i;
const FEATURES_PATH = /(?:^|\/)steps\/([^/]+)\/layers\/([^/]+)\/features$/i;
const PAD_RADIUS_MM = 0.3;
const LINE_WIDTH_MM = 0.15;

function wholePart(name: string, word: string): boolean {
  return new RegExp(`(?:^|[_-])${word}(?:$|[_-])`).test(name);
}

/** How likely a step is the single board rather than a panel of boards. */
export function selectFeatureStep(steps: readonly string[]): string | undefined {
  const score = (step: string) => {
    const name = step.toLowerCase();
    let s = 0;
    if (/panel|array|coupon|rail/.test(name)) s -= 200;
    if (wholePart(name, "master")) s += 140;
    if (wholePart(name, "main")) s += 120;
    if (/board|pcb/.test(name)) s += 60;
    if (/single|unit/.test(name)) s += 20;
    return s + Math.min(name.length, 40) / 100;
  };
  return [...steps].sort((a, b) => score(b) - score(a) || (a < b ? -1 : a > b ? 1 : 0))[0];
}

function unitScale(text: string): number {
  const match = /^\s*UNITS\s*=\s*(\S+)/im.exec(text);
  return match && match[1].toUpperCase() === "INCH" ? 25.4 : 1;
}

function numbers(tokens: readonly string[], from: number, count: number): number[] | undefined {
  const out = tokens.slice(from, from + count).map(Number);
  return out.length === count && out.every(Number.isFinite) ? out : undefined;
}

/** Closed point lists of a features text's contours; a seam for the shared outline reader. */
export type ContourReader = (text: string) => MapPoint[][];

export function readFeaturesText(text: string, readContours: ContourReader): OdbLayerFeatures {
  const scale = unitScale(text);
  const features: OdbLayerFeatures = {
    polygons: readContours(text).filter((p) => p.length >= 3),
    pads: [],
    lines: [],
  };
  for (const raw of text.split(/\r?\n/)) {
    const line = raw.trim();
    if (line === "" || line.startsWith("#") || line.startsWith(";")) continue;
    const tokens = tokenizeLine(line);
    const kind = tokens[0]?.toUpperCase();
    if (kind === "P" && tokens.length >= 3) {
      const at = numbers(tokens, 1, 2);
      if (at) features.pads.push({ x: at[0], y: at[1], radius: PAD_RADIUS_MM });
    } else if (kind === "L" && tokens.length >= 5) {
      const ends = numbers(tokens, 1, 4);
      if (ends) features.lines.push({ x0: ends[0], y0: ends[1], x1: ends[2], y1: ends[3], width: LINE_WIDTH_MM });
    }
  }
  // Inch files scale coordinates only: the pad radius and stroke width are fixed millimetres.
  if (scale !== 1) {
    for (const polygon of features.polygons) {
      for (const p of polygon) {
        p.x *= scale;
        p.y *= scale;
      }
    }
    for (const p of features.pads) {
      p.x *= scale;
      p.y *= scale;
    }
    for (const l of features.lines) {
      l.x0 *= scale;
      l.y0 *= scale;
      l.x1 *= scale;
      l.y1 *= scale;
    }
  }
  return features;
}

/** Features per layer name (as the archive spells it) of the step that is the board. */
export async function readOdbLayerFeatures(file: ArchiveFile, readContours: ContourReader): Promise<Map<string, OdbLayerFeatures>> {
  // Only the features members and the matrix (for each layer's polarity) are needed; the rest
  // are listed without their bytes.
  const entries = await readArchive(file, { select: (path) => FEATURES_PATH.test(path) || MATRIX_PATH.test(path) });
  const matrix = readMatrixBoardLayers(entries);
  const located = entries.flatMap((entry) => {
    const match = FEATURES_PATH.exec(entry.path);
    return match ? [{ entry, step: match[1].trim(), layer: match[2] }] : [];
  });
  const step = selectFeatureStep([...new Set(located.map((l) => l.step).filter((s) => s !== ""))]);
  const layers = new Map<string, OdbLayerFeatures>();
  for (const { entry, step: s, layer } of located) {
    if (s !== step) continue;
    const read = readFeaturesText(entryText(entry), readContours);
    if ((matrix.get(layer.toLowerCase())?.get("POLARITY") ?? "").toUpperCase() === "NEGATIVE") read.negative = true;
    const known = layers.get(layer);
    if (known) {
      // One element at a time: a layer holds hundreds of thousands of pads, more than a call's arguments can.
      for (const p of read.polygons) known.polygons.push(p);
      for (const p of read.pads) known.pads.push(p);
      for (const l of read.lines) known.lines.push(l);
    } else {
      layers.set(layer, read);
    }
  }
  return layers;
}
