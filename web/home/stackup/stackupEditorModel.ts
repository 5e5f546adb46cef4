// The stack-up editor's working copy: rows built from a stack-up (or the default one), the
// unit conversions for showing and typing lengths in mm or mil, and the stack-up Apply builds.
import { leadingNumber as leadingDecimal } from "@/import/idf/fields";
import {
  buildDefaultStackup,
  defaultLayerCover,
  defaultLayerMaterial,
  defaultLayerThickness,
  normalizeStackupLayerType,
  type Stackup,
  type StackupEditorLayerType,
  type StackupLayer,
} from "@/project/stackup";
import { isFiniteNumber, isPositiveNumber } from "@/project/numbers";

export type LengthUnit = "mm" | "mil";

export const MM_PER_MIL = 0.0254;

/** The number at the start of the text (blanks before it allowed), or NaN without a finite one. */
export function leadingNumber(text: string): number {
  return leadingDecimal(text.trimStart()) ?? Number.NaN;
}

/** A typed value: its leading number, 0 when there is none or it is not finite ("1e999"). */
export function readTypedNumber(text: string): number {
  return leadingDecimal(text.trimStart()) ?? 0;
}

export function toUnit(mm: number, unit: LengthUnit): number {
  return unit === "mil" ? mm / MM_PER_MIL : mm;
}

export function fromUnit(value: number, unit: LengthUnit): number {
  return unit === "mil" ? value * MM_PER_MIL : value;
}

/** A length in the unit with four decimals; empty text when it is not a finite number. */
export function formatLength(mm: number | undefined, unit: LengthUnit): string {
  return isFiniteNumber(mm) ? toUnit(mm, unit).toFixed(4) : "";
}

export function sumThickness(layers: readonly StackupLayer[]): number {
  return layers.reduce((sum, layer) => sum + (isFiniteNumber(layer.thickness) ? layer.thickness : 0), 0);
}

export interface EditorInputs {
  stackup: Stackup | null | undefined;
  thicknessHintMm: number | null | undefined;
  odbExplicitThicknessMm: number | null | undefined;
}

export interface EditorState {
  rows: StackupLayer[];
  pcbThicknessMm: number;
}

const renumber = (rows: StackupLayer[]): StackupLayer[] =>
  rows.map((row, index) => (row.order === index + 1 ? row : { ...row, order: index + 1 }));

/** The rows and board thickness the dialog opens with. */
export function openEditor(inputs: EditorInputs): EditorState {
  const source = inputs.stackup ?? buildDefaultStackup(isPositiveNumber(inputs.thicknessHintMm) ? inputs.thicknessHintMm : 1.6);
  const rows = source.layers.map((layer, index): StackupLayer => {
    const type = normalizeStackupLayerType(layer.type);
    return {
      ...layer,
      order: index + 1,
      source: "user",
      type,
      thickness: isFiniteNumber(layer.thickness) ? layer.thickness : defaultLayerThickness(type),
      material: typeof layer.material === "string" ? layer.material : defaultLayerMaterial(type),
      coverPercent: isFiniteNumber(layer.coverPercent) ? layer.coverPercent : defaultLayerCover(type),
    };
  });
  const pcbThicknessMm = isPositiveNumber(inputs.thicknessHintMm)
    ? inputs.thicknessHintMm
    : isPositiveNumber(inputs.odbExplicitThicknessMm)
      ? inputs.odbExplicitThicknessMm
      : sumThickness(rows);
  return { rows, pcbThicknessMm };
}

/** A new layer's id: a random UUID, or a time-and-random one where no UUID can be made. */
export function newLayerId(): string {
  const uuid = globalThis.crypto?.randomUUID?.();
  if (uuid) return uuid;
  return `layer_${Date.now()}_${Math.floor(Math.random() * 0x100000000).toString(16)}`;
}

export function addLayer(rows: readonly StackupLayer[], id = newLayerId()): StackupLayer[] {
  const order = rows.length + 1;
  return [
    ...rows,
    { id, name: `Layer_${order}`, order, type: "dielectric", side: "INNER", thickness: 0.2, coverPercent: 0, material: "FR4", source: "user" },
  ];
}

export function changeLayerType(row: StackupLayer, type: StackupEditorLayerType): StackupLayer {
  return {
    ...row,
    type,
    material: row.material ? row.material : defaultLayerMaterial(type),
    thickness: isFiniteNumber(row.thickness) ? row.thickness : defaultLayerThickness(type),
    coverPercent: isFiniteNumber(row.coverPercent) ? row.coverPercent : defaultLayerCover(type),
  };
}

/** The rows with the one at `index` swapped with its neighbour (-1 up, +1 down). */
export function moveLayer(rows: readonly StackupLayer[], index: number, step: -1 | 1): StackupLayer[] {
  const target = index + step;
  if (index < 0 || target < 0 || index >= rows.length || target >= rows.length) return rows.slice();
  const next = rows.slice();
  [next[index], next[target]] = [next[target], next[index]];
  return renumber(next);
}

export function deleteLayer(rows: readonly StackupLayer[], index: number): StackupLayer[] {
  if (rows.length <= 1) return rows.slice();
  return renumber(rows.filter((_, i) => i !== index));
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** What Apply saves: the cleaned layers, their total, and the board thickness. */
export function buildAppliedStackup(state: EditorState): { stackup: Stackup; pcbThicknessMm: number } {
  const layers = state.rows.map((row, index): StackupLayer => {
    const material = (row.material ?? "").trim();
    const cover = isFiniteNumber(row.coverPercent) ? row.coverPercent : 0;
    const thickness = isFiniteNumber(row.thickness) ? row.thickness : 0;
    return {
      ...row,
      order: index + 1,
      source: "user",
      material: material !== "" ? material : defaultLayerMaterial(row.type),
      coverPercent: clamp(cover, 0, 100),
      thickness: Math.max(0, thickness),
    };
  });
  const totalThickness = sumThickness(layers);
  return {
    stackup: { source: "user", totalThickness, layers, warnings: [] },
    pcbThicknessMm: isPositiveNumber(state.pcbThicknessMm) ? state.pcbThicknessMm : totalThickness,
  };
}
