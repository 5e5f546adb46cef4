"use client";
// The Thermal tab: the part's interface material and thermal vias.
import type { MaterialChoice } from "@/project/libraryRecords";
import { Choice } from "@/shell/ui/choice";

import { CheckField, FieldLabel, TextField } from "./panelFields";
import type { PanelForm } from "./panelForm";
import { materialOptions, NONE_CHOICE } from "./PartTab";

export function ThermalTab({
  idPrefix,
  form,
  materials,
  onTimEnabled,
  onTimThickness,
  onTimMaterial,
  onViaEnabled,
  onViaMaterial,
}: {
  idPrefix: string;
  form: PanelForm;
  materials: readonly MaterialChoice[];
  onTimEnabled: (enabled: boolean) => void;
  onTimThickness: (text: string) => void;
  /** null: "None" was chosen. */
  onTimMaterial: (name: string | null) => void;
  onViaEnabled: (enabled: boolean) => void;
  onViaMaterial: (name: string | null) => void;
}) {
  const options = materialOptions(materials);
  // An emptied field shows "None" until the form is next refilled.
  const shown = (name: string) => (name === "" ? NONE_CHOICE : name);
  return (
    <div className="flex flex-col gap-3">
      <fieldset className="flex flex-col gap-2 rounded-md border border-[var(--border)] p-2">
        <legend className="px-1 text-[11px] font-semibold">TIM</legend>
        <CheckField id={`${idPrefix}-tim`} label="Has TIM" checked={form.timEnabled} onChange={onTimEnabled} />
        <TextField
          id={`${idPrefix}-timThickness`}
          label="TIM Thickness (mm)"
          placeholder="e.g. 1.0"
          value={form.timThicknessMm}
          disabled={!form.timEnabled}
          onChange={onTimThickness}
        />
        <div className="flex min-w-0 flex-col gap-1">
          <FieldLabel htmlFor={`${idPrefix}-timMaterial`}>TIM Material</FieldLabel>
          <Choice
            id={`${idPrefix}-timMaterial`}
            value={shown(form.timMaterialName)}
            options={options}
            placeholder="Assign TIM material"
            onChange={(v) => onTimMaterial(v === NONE_CHOICE ? null : v)}
            className="h-7 text-xs"
            disabled={!form.timEnabled}
          />
        </div>
      </fieldset>
      <fieldset className="flex flex-col gap-2 rounded-md border border-[var(--border)] p-2">
        <legend className="px-1 text-[11px] font-semibold">Thermal Via</legend>
        <CheckField id={`${idPrefix}-via`} label="Has Via" checked={form.viaEnabled} onChange={onViaEnabled} />
        <div className="flex min-w-0 flex-col gap-1">
          <FieldLabel htmlFor={`${idPrefix}-viaMaterial`}>Via Material</FieldLabel>
          <Choice
            id={`${idPrefix}-viaMaterial`}
            value={shown(form.viaMaterialName)}
            options={options}
            placeholder="Assign via material"
            onChange={(v) => onViaMaterial(v === NONE_CHOICE ? null : v)}
            className="h-7 text-xs"
            disabled={!form.viaEnabled}
          />
        </div>
      </fieldset>
    </div>
  );
}
