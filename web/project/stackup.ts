// The board's layer build-up: its record, the editor's four layer kinds with their defaults,
// and the default seven-layer stack-up for a board of a given thickness.

export type StackupSource = "matrix" | "stackup" | "merged" | "default" | "user";

export type StackupLayerType =
  | "signal"
  | "plane"
  | "power"
  | "ground"
  | "dielectric"
  | "mask"
  | "soldermask"
  | "silkscreen"
  | "drill"
  | "mechanical"
  | "other";

export type StackupLayerSide = "TOP" | "INNER" | "BOTTOM" | "UNKNOWN";

export const STACKUP_SOURCES: readonly StackupSource[] = ["matrix", "stackup", "merged", "default", "user"];

export const STACKUP_LAYER_TYPES: readonly StackupLayerType[] = [
  "signal",
  "plane",
  "power",
  "ground",
  "dielectric",
  "mask",
  "soldermask",
  "silkscreen",
  "drill",
  "mechanical",
  "other",
];

export const STACKUP_LAYER_SIDES: readonly StackupLayerSide[] = ["TOP", "INNER", "BOTTOM", "UNKNOWN"];

/** One layer; lengths in millimetres. Optional fields are absent when the writer has no value. */
export interface StackupLayer {
  id: string;
  name: string;
  order: number;
  type: StackupLayerType;
  side?: StackupLayerSide;
  material?: string;
  raw?: string;
  source?: StackupSource;
  thickness?: number;
  coverPercent?: number;
  copperThickness?: number;
  dielectricThickness?: number;
  er?: number;
  lossTangent?: number;
}

export interface Stackup {
  source: StackupSource;
  totalThickness?: number;
  /** Top layer first. */
  layers: StackupLayer[];
  warnings: string[];
}

export type StackupEditorLayerType = "signal" | "power" | "dielectric" | "soldermask";

interface EditorLayerDefaults {
  material: string;
  thickness: number;
  coverPercent: number;
}

const EDITOR_LAYER_DEFAULTS: Record<StackupEditorLayerType, EditorLayerDefaults> = {
  signal: { material: "Copper", thickness: 0.035, coverPercent: 20 },
  power: { material: "Copper", thickness: 0.035, coverPercent: 90 },
  dielectric: { material: "FR4", thickness: 0.2, coverPercent: 0 },
  soldermask: { material: "Solder Mask", thickness: 0.02, coverPercent: 0 },
};

/** The editor's layer kinds, in menu order. */
export const STACKUP_EDITOR_LAYER_TYPES: readonly StackupEditorLayerType[] = [
  "signal",
  "power",
  "dielectric",
  "soldermask",
];

/** Folds any layer type (or any text) onto one of the editor's four kinds. */
export function normalizeStackupLayerType(type: string | null | undefined): StackupEditorLayerType {
  switch (type) {
    case "signal":
      return "signal";
    case "power":
    case "plane":
    case "ground":
      return "power";
    case "soldermask":
    case "mask":
      return "soldermask";
    default:
      return "dielectric";
  }
}

export function defaultLayerMaterial(type: string | null | undefined): string {
  return EDITOR_LAYER_DEFAULTS[normalizeStackupLayerType(type)].material;
}

export function defaultLayerThickness(type: string | null | undefined): number {
  return EDITOR_LAYER_DEFAULTS[normalizeStackupLayerType(type)].thickness;
}

export function defaultLayerCover(type: string | null | undefined): number {
  return EDITOR_LAYER_DEFAULTS[normalizeStackupLayerType(type)].coverPercent;
}

const COPPER_MM = 0.035;
const FALLBACK_BOARD_MM = 1.6;
const STANDARD_PREPREG_MM = 0.2;
const THIN_BOARD_DIELECTRIC_LIMIT_MM = 0.45;
const MIN_DIELECTRIC_BUDGET_MM = 0.2;
// Absorbs binary rounding in T - 0.14, so a board of exactly 0.59 mm gets the standard prepregs.
const BUDGET_EPSILON = 1e-9;

/** The default four-copper build-up whose thicknesses add up to the board thickness `thicknessMm`. */
export function buildDefaultStackup(thicknessMm: number): Stackup {
  const total = typeof thicknessMm === "number" && Number.isFinite(thicknessMm) && thicknessMm > 0
    ? thicknessMm
    : FALLBACK_BOARD_MM;
  const dielectric = total - 4 * COPPER_MM;
  let prepreg: number;
  let core: number;
  if (dielectric >= THIN_BOARD_DIELECTRIC_LIMIT_MM - BUDGET_EPSILON) {
    prepreg = STANDARD_PREPREG_MM;
    core = dielectric - 2 * STANDARD_PREPREG_MM;
  } else {
    const budget = Math.max(dielectric, MIN_DIELECTRIC_BUDGET_MM);
    prepreg = 0.25 * budget;
    core = 0.5 * budget;
  }
  const rows: [string, StackupLayerType, StackupLayerSide, number][] = [
    ["Signal_1_Top", "signal", "TOP", COPPER_MM],
    ["Prepreg_2", "dielectric", "INNER", prepreg],
    ["Plane_3_GND", "power", "INNER", COPPER_MM],
    ["Core_4", "dielectric", "INNER", core],
    ["Plane_5_PWR", "power", "INNER", COPPER_MM],
    ["Prepreg_6", "dielectric", "INNER", prepreg],
    ["Signal_7_Bottom", "signal", "BOTTOM", COPPER_MM],
  ];
  const layers = rows.map(([name, type, side, thickness], index): StackupLayer => ({
    id: `default_stackup_layer_${index + 1}`,
    name,
    order: index + 1,
    type,
    side,
    material: defaultLayerMaterial(type),
    source: "default",
    thickness,
    coverPercent: defaultLayerCover(type),
  }));
  const totalThickness = layers.reduce((sum, layer) => sum + (layer.thickness ?? 0), 0);
  return { source: "default", totalThickness, layers, warnings: [] };
}
