// The board's layer build-up from an ODB++ job: the matrix gives the layers in order, a
// stack-up text and each layer's attrlist fill thicknesses, materials and constants.
import { isWithinModelReach } from "@/project/modelReach";
import type { ArchiveEntry } from "@/import/archive";
import { entryText } from "@/import/archive";
import type { Stackup, StackupLayer, StackupLayerSide, StackupLayerType } from "@/project/stackup";
import { findEntryByTail } from "./paths";
import type { ReaderReport } from "../domain/diagnostics";
import { odbUnitFactor, recordLines, unknownUnitMessage, type OdbJobUnit } from "./text";

const LAYER_TYPES: Record<string, StackupLayerType> = {
  SIGNAL: "signal",
  PLANE: "plane",
  POWER: "power",
  GROUND: "ground",
  POWER_GROUND: "power",
  DIELECTRIC: "dielectric",
  SOLDER_MASK: "mask",
  SOLDER_PASTE: "mask",
};

const MAX_COPPER_WEIGHT_OZ = 20;

const COPPER = new Set<StackupLayerType>(["signal", "plane", "power", "ground"]);

const LAYER_OPEN = /\bLAYER\s*\{/gi;

/**
 * The LAYER { ... } records of a matrix text, each as upper-cased keys to trimmed values. A block
 * ends at the next "}"; once a block finds none, no later one can, and the scan stops.
 */
export function readMatrixLayerRecords(text: string): Map<string, string>[] {
  const records: Map<string, string>[] = [];
  const open = new RegExp(LAYER_OPEN);
  for (let m = open.exec(text); m !== null; m = open.exec(text)) {
    const start = m.index + m[0].length;
    const end = text.indexOf("}", start);
    if (end < 0) break;
    const fields = new Map<string, string>();
    for (const line of recordLines(text.slice(start, end))) {
      const eq = line.indexOf("=");
      if (eq < 1) continue;
      fields.set(line.slice(0, eq).trim().toUpperCase(), line.slice(eq + 1).trim());
    }
    records.push(fields);
    open.lastIndex = end + 1;
  }
  return records;
}

const matrixRecordCache = new WeakMap<ArchiveEntry, Map<string, string>[]>();

/** The layer records of a matrix member, read once however many readers ask. */
export function matrixLayerRecords(matrix: ArchiveEntry): Map<string, string>[] {
  let records = matrixRecordCache.get(matrix);
  if (records === undefined) {
    records = readMatrixLayerRecords(entryText(matrix));
    matrixRecordCache.set(matrix, records);
  }
  return records;
}

const standsAlone = (text: string, word: string) => new RegExp(`(^|[^a-z0-9_])${word}($|[^a-z0-9_])`).test(text);

function layerSide(name: string, type: string): StackupLayerSide {
  const t = `${name} ${type} ${name}`.toLowerCase();
  if (standsAlone(t, "top") || standsAlone(t, "t") || t.includes("comp_+_top")) return "TOP";
  if (standsAlone(t, "bottom") || standsAlone(t, "bot") || standsAlone(t, "b") || t.includes("comp_+_bot")) return "BOTTOM";
  if (t.includes("inner") || t.includes("inl") || t.includes("mid")) return "INNER";
  return "UNKNOWN";
}

function matrixLayers(matrix: ArchiveEntry): StackupLayer[] {
  const layers: StackupLayer[] = [];
  for (const rec of matrixLayerRecords(matrix)) {
    const context = (rec.get("CONTEXT") ?? "").toUpperCase();
    const typeWord = (rec.get("TYPE") ?? "").toUpperCase();
    const type = LAYER_TYPES[typeWord];
    if (context !== "BOARD" || type === undefined) continue;
    const rowText = rec.get("ROW");
    const row = rowText !== undefined && rowText !== "" ? Number(rowText) : NaN;
    const order = Number.isFinite(row) ? row : layers.length + 1;
    const name = (rec.get("NAME") ?? "").trim() || `L${order}`;
    const layer: StackupLayer = {
      id: rec.get("ID") ?? String(order),
      name,
      order,
      type,
      side: layerSide(name, typeWord),
      raw: `ROW=${rowText ?? ""};TYPE=${typeWord};NAME=${name};CONTEXT=${context}`,
      source: "matrix",
    };
    const material = rec.get("DIELECTRIC_TYPE");
    if (material) layer.material = material;
    layers.push(layer);
  }
  layers.sort((a, b) => a.order - b.order);
  if (layers.length > 0) {
    const copper = layers.filter((l) => COPPER.has(l.type));
    const first = copper[0] ?? layers[0];
    const last = copper.at(-1) ?? layers.at(-1)!;
    if (first.side === "UNKNOWN") first.side = "TOP";
    if (last.side === "UNKNOWN") last.side = "BOTTOM";
  }
  return layers;
}

interface StackupTextRecord {
  name?: string;
  thickness?: number;
  copperThickness?: number;
  dielectricThickness?: number;
  material?: string;
  er?: number;
  lossTangent?: number;
  raw: string;
}

const SEP = "[ _-]?";
const lengthValue = (keys: string) => new RegExp(`(?:^|[^a-z0-9_])(?:${keys})\\s*[:=]\\s*([0-9.]+)\\s*(mm|mil|um|µm)?`, "i");
const numberValue = (keys: string) => new RegExp(`(?:^|[^a-z0-9_])(?:${keys})\\s*[:=]\\s*([0-9.]+)`, "i");

const THICKNESS = lengthValue("thickness|thk|t");
const COPPER_T = lengthValue(`copper${SEP}thickness|cu${SEP}thickness|cu|copper`);
const DIELECTRIC_T = lengthValue(`dielectric${SEP}thickness|core${SEP}thickness|prepreg${SEP}thickness`);
const MATERIAL = /(?:^|[^a-z0-9_])(?:material|mat)\s*[:=]\s*["']?([^",;]*)/i;
const ER = numberValue(`er|epsr|dk|dielectric${SEP}constant`);
const LOSS = numberValue(`loss${SEP}tangent|tan${SEP}d|td`);

function lengthMm(m: RegExpExecArray | null): number | undefined {
  if (!m) return undefined;
  const n = Number(m[1]);
  if (!Number.isFinite(n)) return undefined;
  const unit = (m[2] ?? "").toLowerCase();
  if (unit === "mil") return n * 0.0254;
  if (unit === "um" || unit === "µm") return n * 0.001;
  return n;
}

function plainNumber(m: RegExpExecArray | null): number | undefined {
  if (!m) return undefined;
  const n = Number(m[1]);
  return Number.isFinite(n) ? n : undefined;
}

function readStackupTextRecord(line: string): StackupTextRecord | null {
  const rec: StackupTextRecord = { raw: line };
  const thickness = lengthMm(THICKNESS.exec(line));
  const copper = lengthMm(COPPER_T.exec(line));
  const dielectric = lengthMm(DIELECTRIC_T.exec(line));
  const materialMatch = MATERIAL.exec(line);
  const material = materialMatch ? materialMatch[1].trim() : undefined;
  const er = plainNumber(ER.exec(line));
  const loss = plainNumber(LOSS.exec(line));
  if (thickness !== undefined) rec.thickness = thickness;
  if (copper !== undefined) rec.copperThickness = copper;
  if (dielectric !== undefined) rec.dielectricThickness = dielectric;
  if (material) rec.material = material;
  if (er !== undefined) rec.er = er;
  if (loss !== undefined) rec.lossTangent = loss;
  if (Object.keys(rec).length === 1) return null;
  const tokens = line.match(/"[^"]*"|'[^']*'|[^\s;,#]+/g) ?? [];
  const name = tokens.map((t) => t.replace(/^["']|["']$/g, "")).find((t) => /^(l\d|\d+_\d+_|dielectric_|core|prepreg|top|bottom)/i.test(t));
  if (name) rec.name = name;
  return rec;
}

/**
 * Each text record lands on the layer of its name, else the first dielectric layer without a
 * dielectric thickness, else the first layer without a thickness. Values are only ever set, so
 * the two "first open" layers move forward only: one pass over the layers for all records.
 */
function mergeTextRecords(layers: StackupLayer[], records: StackupTextRecord[]): void {
  const byName = new Map<string, StackupLayer>();
  for (const l of layers) if (!byName.has(l.name.toLowerCase())) byName.set(l.name.toLowerCase(), l);
  let openDielectric = 0;
  let openThickness = 0;
  const firstOpenDielectric = () => {
    while (openDielectric < layers.length && !(layers[openDielectric].type === "dielectric" && layers[openDielectric].dielectricThickness === undefined)) openDielectric++;
    return layers[openDielectric];
  };
  const firstOpenThickness = () => {
    while (openThickness < layers.length && layers[openThickness].thickness !== undefined) openThickness++;
    return layers[openThickness];
  };
  for (const rec of records) {
    let target = rec.name ? byName.get(rec.name.toLowerCase()) : undefined;
    if (!target && rec.dielectricThickness !== undefined) target = firstOpenDielectric();
    if (!target) target = firstOpenThickness();
    if (!target) continue;
    if (rec.thickness !== undefined) target.thickness = rec.thickness;
    if (rec.copperThickness !== undefined) target.copperThickness = rec.copperThickness;
    if (rec.dielectricThickness !== undefined) target.dielectricThickness = rec.dielectricThickness;
    if (rec.material) target.material = rec.material;
    if (rec.er !== undefined) target.er = rec.er;
    if (rec.lossTangent !== undefined) target.lossTangent = rec.lossTangent;
    if (target.source === "matrix") target.source = "merged";
  }
  layers.sort((a, b) => a.order - b.order);
}

const ATTRIBUTE_LINE = /^\.([A-Za-z0-9_]+)\s*=\s*(\S+)$/;
const ATTRIBUTE_NUMBER = /^[-+]?(?:\d+(?:\.\d*)?|\.\d+)$/;

/** ".name=number" lines, line by line: each line is matched once, from its start. */
function readAttributes(text: string): Map<string, number> {
  const out = new Map<string, number>();
  for (const line of recordLines(text)) {
    if (line[0] !== ".") continue;
    const m = ATTRIBUTE_LINE.exec(line);
    if (!m || !ATTRIBUTE_NUMBER.test(m[2])) continue;
    const v = Number(m[2]);
    const name = m[1].toLowerCase();
    if (Number.isFinite(v) && v > 0 && !out.has(name)) out.set(name, v);
  }
  return out;
}

const LAYER_ATTRLIST = /(?:^|\/)steps\/[^/]+\/layers\/([^/]+)\/attrlist$/i;

function applyAttrlists(layers: StackupLayer[], entries: readonly ArchiveEntry[], jobUnit: OdbJobUnit, report: ReaderReport): void {
  // The first attribute list of each layer name, in any step, found in one pass over the job.
  const byLayer = new Map<string, ArchiveEntry>();
  for (const e of entries) {
    const m = LAYER_ATTRLIST.exec(e.path);
    if (m && !byLayer.has(m[1].toLowerCase())) byLayer.set(m[1].toLowerCase(), e);
  }
  for (const layer of layers) {
    const entry = byLayer.get(layer.name.toLowerCase());
    if (!entry) continue;
    const text = entryText(entry);
    const f = odbUnitFactor(text, jobUnit, (word) => report(unknownUnitMessage(entry.path, word), "UNITS_UNKNOWN"));
    const attrs = readAttributes(text);
    // A length past a kilometre is no layer's thickness: it is passed over, like an unreadable one.
    const set = (key: "thickness" | "copperThickness" | "dielectricThickness" | "er" | "lossTangent", v: number | undefined) => {
      const usable = key === "er" || key === "lossTangent" ? Number.isFinite(v) : isWithinModelReach(v ?? NaN);
      if (v !== undefined && usable && layer[key] === undefined) layer[key] = v;
    };
    const scaled = (name: string) => (attrs.has(name) ? attrs.get(name)! * f : undefined);
    const dielectric = scaled("layer_dielectric");
    if (layer.type === "dielectric" || layer.type === "mask") {
      set("dielectricThickness", dielectric);
      set("thickness", dielectric);
    }
    set("thickness", scaled("layer_thickness"));
    set("copperThickness", scaled("layer_copper"));
    // Weights are ounces per square foot; some writers put another unit here (Altium writes
    // five-digit numbers), which would make each copper layer hundreds of millimetres thick.
    const weight = attrs.get("copper_weight");
    if (weight !== undefined && weight <= MAX_COPPER_WEIGHT_OZ) {
      set("copperThickness", 0.0342857143 * weight);
      if (COPPER.has(layer.type)) set("thickness", 0.0342857143 * weight);
    }
    set("er", attrs.get("dielectric_constant"));
    set("lossTangent", attrs.get("loss_tangent"));
  }
}

/**
 * The stack-up of the archive, or null when it holds neither a matrix nor a stack-up text.
 * `report` is told of each attribute list that states a unit word the readers do not know.
 */
export function parseOdbStackup(entries: readonly ArchiveEntry[], jobUnit: OdbJobUnit = "INCH", report: ReaderReport = () => {}): Stackup | null {
  const matrix = findEntryByTail(entries, "matrix/matrix");
  const stackupText = findEntryByTail(entries, "(?:matrix|misc)/stackup");
  if (!matrix && !stackupText) return null;
  const warnings: string[] = [];
  let layers: StackupLayer[] = [];
  if (!matrix) warnings.push("matrix/matrix not found; stackup is based on stackup text only.");
  else layers = matrixLayers(matrix);
  if (stackupText) {
    const records = recordLines(entryText(stackupText))
      .map(readStackupTextRecord)
      .filter((r): r is StackupTextRecord => r !== null);
    mergeTextRecords(layers, records);
  }
  applyAttrlists(layers, entries, jobUnit, report);
  const source = matrix && stackupText ? "merged" : stackupText ? "stackup" : "matrix";
  if (layers.length === 0) {
    warnings.push("No recognizable physical board layers were parsed from matrix/stackup files.");
    return { source: stackupText ? "stackup" : "matrix", layers: [], warnings };
  }
  const total = layers.reduce((sum, l) => sum + (l.thickness ?? l.dielectricThickness ?? 0), 0);
  // Each thickness is finite, but many near the kilometre add up past it.
  if (!isWithinModelReach(total)) warnings.push("The layer thicknesses add up to no finite number within 1 km; board thickness will fall back to viewer defaults.");
  else if (!(total > 0)) warnings.push("No usable thickness was found; board thickness will fall back to viewer defaults.");
  if (!layers.some((l) => l.side === "TOP")) warnings.push("Top side layer was not detected.");
  if (!layers.some((l) => l.side === "BOTTOM")) warnings.push("Bottom side layer was not detected.");
  const result: Stackup = { source, layers, warnings };
  if (total > 0 && isWithinModelReach(total)) result.totalThickness = total;
  return result;
}
