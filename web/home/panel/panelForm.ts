// The property panel's form: text fields filled from the selection, so partly typed numbers
// stay visible while the project holds their parsed values.
import type { PartPatch } from "@/home/editOperations";
import { isFiniteNumber } from "@/project/numbers";
import { SHARED_PART_FIELDS, labelWithUnit, type PartFieldSpec, type SharedPartField } from "@/project/partFields";
import type { ComponentInstance, PartDefinition } from "@/project/types";

import { numberText, readNumber, readText } from "./valueReaders";

export const DEFAULT_TIM_THICKNESS_MM = 1;
export const DEFAULT_TIM_MATERIAL = "TIM-3";
export const DEFAULT_VIA_MATERIAL = "Via-3810";

type PanelPartField = Extract<SharedPartField, { panel: object }>;
type PanelKeyOf<F extends PanelPartField> = F extends { panel: { key: string } } ? F["panel"]["key"] : F["library"];
/** The form's key of a part value: the library's key, but `partPower` for the part's power. */
export type PanelPartKey = PanelKeyOf<PanelPartField>;

/** The part's values the Part tab edits, in table order. */
export const PANEL_PART_FIELDS: readonly PanelPartField[] = SHARED_PART_FIELDS.filter(
  (f): f is PanelPartField => "panel" in f,
);
function panelOf(f: PanelPartField): NonNullable<PartFieldSpec["panel"]> {
  return f.panel;
}
export const panelKeyOf = (f: PanelPartField) => (panelOf(f).key ?? f.library) as PanelPartKey;
/** "<label> (<unit>)" with the unit in plain letters, unless the field names its own. */
export const panelLabelOf = (f: PanelPartField) => panelOf(f).label ?? labelWithUnit(f, true);
export const panelPlaceholderOf = (f: PanelPartField) => panelOf(f).placeholder;

const FIELD_BY_KEY = new Map(PANEL_PART_FIELDS.map((f) => [panelKeyOf(f), f]));
export function panelPartField(key: PanelPartKey): PanelPartField {
  return FIELD_BY_KEY.get(key)!;
}

/** The texts of the fields, the four flags and the thermal options. */
export interface PanelForm extends Record<PanelPartKey, string> {
  /** The selected components' common power. */
  power: string;
  /** The primary component's own height; empty when it takes its part's. */
  ownHeight: string;
  active: boolean;
  visible: boolean;
  timEnabled: boolean;
  timThicknessMm: string;
  timMaterialName: string;
  viaEnabled: boolean;
  viaMaterialName: string;
}

export const EMPTY_PANEL_FORM: PanelForm = {
  power: "",
  ownHeight: "",
  active: true,
  visible: true,
  ...partTexts(null),
  timEnabled: false,
  timThicknessMm: String(DEFAULT_TIM_THICKNESS_MM),
  timMaterialName: DEFAULT_TIM_MATERIAL,
  viaEnabled: false,
  viaMaterialName: DEFAULT_VIA_MATERIAL,
};

export interface CommonPower {
  mixed: boolean;
  text: string;
}

/** The selection's one power as text; mixed (and empty) when the finite powers differ. */
export function commonPower(instances: readonly ComponentInstance[]): CommonPower {
  const powers = instances
    .map((instance) => instance.powerDissipationW)
    .filter(isFiniteNumber);
  if (powers.length > 1 && powers.some((power) => power !== powers[0])) return { mixed: true, text: "" };
  return { mixed: false, text: powers.length > 0 ? String(powers[0]) : "" };
}

/** The form is refilled only when this changes: primary, part number and selection size. */
export function panelFormKey(primary: ComponentInstance | null, part: PartDefinition | null, selectedCount: number): string {
  return `${primary?.refDes ?? "none"}|||${part?.partNumber ?? "none"}|||${selectedCount}`;
}

function fixedText(value: unknown, decimals: number): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(decimals) : "";
}

/** A part value as its field shows it: numbers in their shortest form or with the field's decimals. */
function partText(f: PanelPartField, value: unknown): string {
  if (f.kind === "text") return typeof value === "string" ? value : "";
  const decimals = panelOf(f).decimals;
  return decimals === undefined ? numberText(value) : fixedText(value, decimals);
}

/** Each part field's text, empty without a part or a value. */
function partTexts(part: PartDefinition | null): Record<PanelPartKey, string> {
  const texts = {} as Record<PanelPartKey, string>;
  for (const f of PANEL_PART_FIELDS) texts[panelKeyOf(f)] = partText(f, part?.[f.project]);
  return texts;
}

/** The patch a field's typed text makes: the value read, or null to remove it. */
export function partPatchOf(key: PanelPartKey, text: string): PartPatch {
  const f = panelPartField(key);
  return { [f.project]: (f.kind === "number" ? readNumber(text) : readText(text)) ?? null };
}

export function fillPanelForm(
  instances: readonly ComponentInstance[],
  primary: ComponentInstance | null,
  part: PartDefinition | null,
): PanelForm {
  const tim = part?.thermal?.tim;
  const via = part?.thermal?.via;
  return {
    power: commonPower(instances).text,
    ownHeight: fixedText(primary?.heightMm, 3),
    active: primary?.active !== false,
    visible: primary?.visible !== false,
    ...partTexts(part),
    timEnabled: tim?.enabled === true,
    timThicknessMm: numberText(tim?.thicknessMm ?? DEFAULT_TIM_THICKNESS_MM),
    timMaterialName: tim?.materialName ?? DEFAULT_TIM_MATERIAL,
    viaEnabled: via?.enabled === true,
    viaMaterialName: via?.materialName ?? DEFAULT_VIA_MATERIAL,
  };
}
