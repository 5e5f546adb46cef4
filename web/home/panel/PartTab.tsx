"use client";
// The Part tab: the library values of the primary component's part, its thermal model file and
// the write-back into the component library.
import { Save, Upload } from "lucide-react";
import { useRef } from "react";

import type { MaterialChoice } from "@/project/libraryRecords";
import { Choice } from "@/shell/ui/choice";
import type { PartDefinition } from "@/project/types";

import { FieldLabel, ReadOnlyField, TextField } from "./panelFields";
import {
  PANEL_PART_FIELDS,
  panelKeyOf,
  panelLabelOf,
  panelPartField,
  panelPlaceholderOf,
  type PanelForm,
  type PanelPartKey,
} from "./panelForm";
import { formatFixed } from "./valueReaders";

export const NONE_CHOICE = "__none__";

export function materialOptions(materials: readonly MaterialChoice[]) {
  return [{ value: NONE_CHOICE, label: "None" }, ...materials.map((m) => ({ value: m.name, label: m.name }))];
}

/** Fields the tab lays out in places of their own; every other part field goes into the grid of
 *  values below the dimensions. */
const PLACED_APART: ReadonlySet<PanelPartKey> = new Set(["description", "partPower", "materialName", "height", "thermalModelPath"]);
const GRID_FIELDS = PANEL_PART_FIELDS.filter((f) => !PLACED_APART.has(panelKeyOf(f)));

export function PartTab({
  idPrefix,
  form,
  part,
  materials,
  busy,
  onFieldChange,
  onMaterialChange,
  onUpload,
  onUpdateLibrary,
}: {
  idPrefix: string;
  form: PanelForm;
  part: PartDefinition;
  materials: readonly MaterialChoice[];
  busy: boolean;
  onFieldChange: (field: PanelPartKey, text: string) => void;
  onMaterialChange: (name: string | null) => void;
  onUpload: (file: File, input: HTMLInputElement) => void;
  onUpdateLibrary: () => void;
}) {
  const fileInput = useRef<HTMLInputElement>(null);
  // A part field's input, labelled as its table row says.
  const field = (key: PanelPartKey) => {
    const f = panelPartField(key);
    return {
      id: `${idPrefix}-${key}`,
      label: panelLabelOf(f),
      placeholder: panelPlaceholderOf(f),
      value: form[key],
      onChange: (text: string) => onFieldChange(key, text),
    };
  };
  return (
    <div className="flex flex-col gap-2.5">
      <ReadOnlyField label="Part Number" value={part.partNumber || "-"} />
      <TextField {...field("description")} />
      <div className="grid grid-cols-2 gap-x-3 gap-y-2">
        <TextField {...field("partPower")} />
        <div className="flex min-w-0 flex-col gap-1">
          <FieldLabel htmlFor={`${idPrefix}-material`}>{panelLabelOf(panelPartField("materialName"))}</FieldLabel>
          <Choice
            id={`${idPrefix}-material`}
            value={form.materialName === "" ? null : form.materialName}
            options={materialOptions(materials)}
            placeholder={panelPlaceholderOf(panelPartField("materialName"))}
            onChange={(v) => onMaterialChange(v === NONE_CHOICE ? null : v)}
            className="h-7 text-xs"
          />
        </div>
      </div>
      {/* A plain group, not a fieldset: the web view lays a fieldset's legend out afresh after the
          first edit, and the fields below it moved under the pointer. */}
      <div role="group" aria-labelledby={`${idPrefix}-dimensions`} className="flex flex-col gap-1">
        <div id={`${idPrefix}-dimensions`} className="mb-1 text-[11px] font-semibold">
          Dimensions (mm)
        </div>
        <div className="grid grid-cols-3 gap-x-3">
          <ReadOnlyField label="Length (L)" value={formatFixed(part.lengthMm, 3)} />
          <ReadOnlyField label="Width (W)" value={formatFixed(part.widthMm, 3)} />
          <TextField {...field("height")} />
        </div>
      </div>
      <div className="grid grid-cols-2 gap-x-3 gap-y-2">
        {GRID_FIELDS.map((f) => (
          <TextField key={panelKeyOf(f)} {...field(panelKeyOf(f))} />
        ))}
      </div>
      <TextField {...field("thermalModelPath")}>
        <button
          type="button"
          onClick={() => fileInput.current?.click()}
          className="flex h-7 shrink-0 items-center gap-1 rounded-md border border-[var(--border)] px-2 text-xs hover:bg-neutral-500/15"
        >
          <Upload size={12} /> Upload
        </button>
        <input
          ref={fileInput}
          type="file"
          hidden
          data-testid="thermal-model-input"
          onChange={(e) => {
            const file = e.target.files?.[0];
            if (file) onUpload(file, e.target);
          }}
        />
      </TextField>
      <button
        type="button"
        disabled={busy}
        onClick={onUpdateLibrary}
        className="mt-1 flex h-8 items-center justify-center gap-1.5 rounded-md bg-blue-600 px-3 text-xs font-medium text-white hover:bg-blue-500 disabled:opacity-50"
      >
        <Save size={14} /> {busy ? "Updating..." : "Update Part Library"}
      </button>
    </div>
  );
}
