// The property panel's form: text fields filled from the selection, so partly typed numbers
// stay visible while the project holds their parsed values.
import { isFiniteNumber } from "@/project/numbers";
import type { ComponentInstance, PartDefinition } from "@/project/types";

import { numberText } from "./valueReaders";

export const DEFAULT_TIM_THICKNESS_MM = 1;
export const DEFAULT_TIM_MATERIAL = "TIM-3";
export const DEFAULT_VIA_MATERIAL = "Via-3810";

export interface PanelForm {
  power: string;
  /** The primary component's own height; empty when it takes its part's. */
  ownHeight: string;
  active: boolean;
  visible: boolean;
  description: string;
  partPower: string;
  materialName: string;
  height: string;
  rjb: string;
  rjc: string;
  tjLimit: string;
  tcLimit: string;
  thermalModelPath: string;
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
  description: "",
  partPower: "",
  materialName: "",
  height: "",
  rjb: "",
  rjc: "",
  tjLimit: "",
  tcLimit: "",
  thermalModelPath: "",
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

const text = (value: string | undefined) => value ?? "";
const heightText = (value: number | undefined) => (typeof value === "number" && Number.isFinite(value) ? value.toFixed(3) : "");

export function fillPanelForm(
  instances: readonly ComponentInstance[],
  primary: ComponentInstance | null,
  part: PartDefinition | null,
): PanelForm {
  const tim = part?.thermal?.tim;
  const via = part?.thermal?.via;
  return {
    power: commonPower(instances).text,
    ownHeight: heightText(primary?.heightMm),
    active: primary?.active !== false,
    visible: primary?.visible !== false,
    description: text(part?.description),
    partPower: numberText(part?.defaultPowerW),
    materialName: text(part?.materialName),
    height: heightText(part?.heightMm),
    rjb: numberText(part?.rjbKPerW),
    rjc: numberText(part?.rjcKPerW),
    tjLimit: numberText(part?.tjLimitC),
    tcLimit: numberText(part?.tcLimitC),
    thermalModelPath: text(part?.thermalModelPath),
    timEnabled: tim?.enabled === true,
    timThicknessMm: numberText(tim?.thicknessMm ?? DEFAULT_TIM_THICKNESS_MM),
    timMaterialName: tim?.materialName ?? DEFAULT_TIM_MATERIAL,
    viaEnabled: via?.enabled === true,
    viaMaterialName: via?.materialName ?? DEFAULT_VIA_MATERIAL,
  };
}
