// Which parts of an ODB++ job a thermal model needs: the matrix, misc and step trees, and of
// the step layers only those that carry copper, dielectric or drill data, plus the component
// layers, where layout tools keep the component records.
import { normalizeEntryPath, type ArchiveEntry } from "@/import/archive";
import { readOdbBoardLayers } from "@/import/odb";
import type { Stackup } from "@/project/stackup";

export type OdbExportMode = "full" | "thermal-minimal" | "thermal-layers";

const THERMAL_TYPES = new Set(["SIGNAL", "PLANE", "POWER", "POWER_GROUND", "GROUND", "DIELECTRIC", "DRILL", "ROUT"]);
const NON_THERMAL_TYPES = new Set(["SOLDER_MASK", "SOLDER_PASTE", "SILK_SCREEN", "DOCUMENT", "ASSEMBLY"]);
const THERMAL_NAMES = new Set(["drill", "rout", "route", "outline", "profile"]);
const NON_THERMAL_NAME =
  /silk|legend|assembly|document|fab|comp|wheel|netlist|paste|stencil|print|drawing|gm\d|soldermask|solder_mask|solder_paste|sm_top|sm_bottom|sm_|mask_top|mask_bottom|(?<![A-Za-z0-9_])mask(?![A-Za-z0-9_])/i;
const THERMAL_STACKUP_TYPES = new Set(["signal", "plane", "power", "ground", "dielectric", "drill"]);
const LAYER_PATH = /(?:^|\/)steps\/[^/]+\/layers\/([^/]+)\//i;
const COMPONENTS_FILE = /(?:^|\/)steps\/[^/]+\/layers\/([^/]+)\/components$/i;

/** Board layers of the job's matrix: lower-cased name to upper-cased type. */
export function readMatrixLayerTypes(entries: readonly ArchiveEntry[]): Map<string, string> {
  const types = new Map<string, string>();
  for (const [name, layer] of readOdbBoardLayers(entries)) types.set(name, layer.type);
  return types;
}

export function isThermalLayer(name: string, types: ReadonlyMap<string, string>, stackup: Stackup | null | undefined): boolean {
  const type = types.get(name.toLowerCase()) ?? "";
  if (type !== "") return THERMAL_TYPES.has(type) && !NON_THERMAL_TYPES.has(type);
  if (THERMAL_NAMES.has(name.toLowerCase())) return true;
  if (NON_THERMAL_NAME.test(name)) return false;
  const layer = stackup?.layers.find((l) => l.name.toLowerCase() === name.toLowerCase());
  return layer !== undefined && THERMAL_STACKUP_TYPES.has(String(layer.type).toLowerCase());
}

export function collectThermalLayerNames(
  entries: readonly ArchiveEntry[],
  stackup: Stackup | null | undefined,
  types: ReadonlyMap<string, string> = readMatrixLayerTypes(entries),
): Set<string> {
  const names = new Set<string>();
  for (const entry of entries) {
    const layer = LAYER_PATH.exec(entry.path)?.[1];
    if (layer !== undefined && isThermalLayer(layer, types, stackup)) names.add(layer.toLowerCase());
  }
  return names;
}

const COMPONENT_LAYER_NAMES = new Set(["comp_+_top", "comp_+_bot"]);

/** Layers holding component records: matrix type COMPONENT, or, untyped, the usual top and bottom names. */
export function collectComponentLayerNames(entries: readonly ArchiveEntry[], types: ReadonlyMap<string, string>): Set<string> {
  const names = new Set<string>();
  for (const entry of entries) {
    const layer = LAYER_PATH.exec(normalizeEntryPath(entry.path))?.[1].toLowerCase();
    if (layer === undefined) continue;
    const type = types.get(layer) ?? "";
    if (type === "COMPONENT" || (type === "" && COMPONENT_LAYER_NAMES.has(layer))) names.add(layer);
  }
  return names;
}

/** The component layer of a components file's path, lower-cased, or nothing for other paths. */
export function componentsFileLayer(path: string, componentLayers: ReadonlySet<string>): string | undefined {
  const layer = COMPONENTS_FILE.exec(path)?.[1].toLowerCase();
  return layer !== undefined && componentLayers.has(layer) ? layer : undefined;
}

/** The path a member is written under when a mode filters the job: no empty or "./" segments. */
export function exportEntryPath(path: string): string {
  return normalizeEntryPath(path)
    .split("/")
    .filter((p) => p !== "")
    .join("/");
}

/**
 * The path an entry is written under in the mode, or null when the mode leaves it out. Symbols
 * and fonts are left out here; the export keeps those that its kept layers use.
 */
export function filterOdbExportPath(
  path: string,
  mode: OdbExportMode,
  thermalLayers: ReadonlySet<string>,
  componentLayers: ReadonlySet<string> = new Set(),
): string | null {
  if (mode === "full") return normalizeEntryPath(path);
  const joined = exportEntryPath(path);
  const lower = joined.toLowerCase().split("/");
  if (!lower.some((p) => p === "matrix" || p === "misc" || p === "steps")) return null;
  if (lower.some((p) => ["symbols", "fonts", "wizards", "input", "output"].includes(p))) return null;
  if (mode === "thermal-minimal") return joined;
  if (lower.some((p) => p === "netlists" || p === "wheel")) return null;
  const layer = LAYER_PATH.exec(joined)?.[1];
  if (layer === undefined || componentLayers.has(layer.toLowerCase())) return joined;
  const keep = thermalLayers.size > 0 ? thermalLayers.has(layer.toLowerCase()) : isThermalLayer(layer, new Map(), null);
  return keep ? joined : null;
}
