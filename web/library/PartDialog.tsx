"use client";
// The add and edit dialog of the Components Library page.
import { Download, Upload } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";

import { saveThermalModel } from "@/shell/bridge";

import { noteLibraryChanged } from "./libraryChanges";
import { batchGetParts, upsertPart } from "./native";
import { useMessageBox } from "../shell/ui/MessageBox";
import { openModelPath } from "./LibraryToasts";
import type { MaterialChoice } from "@/project/libraryRecords";
import { fileNameOf, isLocalAbsolutePath, parseOptionalNumber, partFormToInput, type PartForm } from "./pageModel";
import { ModalDialog } from "../shell/ui/ModalDialog";
import { Button, FormField, IconButton, TextInput } from "../shell/ui/controls";
import { Choice } from "../shell/ui/choice";

type NumberKey = "power" | "rjb" | "rjc" | "tjLimit" | "tcLimit" | "height";
type TextKey = "partNumber" | "vendorCode" | "description" | "packageType";

const NUMBER_FIELDS: ReadonlyArray<{ key: NumberKey; label: string; step: string; zeroShowsEmpty: boolean }> = [
  { key: "power", label: "Default Power (W)", step: "0.01", zeroShowsEmpty: false },
  { key: "rjb", label: "Rjb (K/W)", step: "0.01", zeroShowsEmpty: false },
  { key: "rjc", label: "Rjc (K/W)", step: "0.01", zeroShowsEmpty: false },
  { key: "tjLimit", label: "Tj Limit (°C)", step: "0.1", zeroShowsEmpty: true },
  { key: "tcLimit", label: "Tc Limit (°C)", step: "0.1", zeroShowsEmpty: true },
];
// Heights are fractional everywhere else in the library, so the field takes any decimal.
const HEIGHT_FIELD = { key: "height", label: "Height (mm)", step: "any", zeroShowsEmpty: true } as const;

const NONE = "__none__";

function numberText(value: number | null | undefined, zeroShowsEmpty: boolean): string {
  if (value === null || value === undefined) return "";
  if (value === 0 && zeroShowsEmpty) return "";
  return String(value);
}

/** What "Add New Part" asks before it stores a number the library holds already. */
export function replacePartQuestion(partNumber: string): string {
  return `${partNumber} is already in the library. Replace it?`;
}

export function PartDialog({
  open,
  onOpenChange,
  editing,
  form,
  setForm,
  materials,
  onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** An edit of a stored part; otherwise a new part, which never replaces one unasked. */
  editing: boolean;
  form: PartForm;
  setForm: (update: (f: PartForm) => PartForm) => void;
  materials: MaterialChoice[];
  onSaved: () => void;
}) {
  // The typed texts of the number fields, so a half-typed number ("1.") stays as typed.
  const [numberTexts, setNumberTexts] = useState<Record<NumberKey, string>>(() => emptyTexts());
  const modelInput = useRef<HTMLInputElement>(null);
  const [saving, setSaving] = useState(false);
  const { messageBox, ask, tell } = useMessageBox();

  useEffect(() => {
    if (!open) return;
    const texts = emptyTexts();
    for (const f of [...NUMBER_FIELDS, HEIGHT_FIELD]) texts[f.key] = numberText(form[f.key], f.zeroShowsEmpty);
    setNumberTexts(texts);
    // Only when the dialog opens; later edits keep their own texts.
  }, [open]);

  const setText = (key: TextKey, value: string) => setForm((f) => ({ ...f, [key]: value }));
  const setNumber = (key: NumberKey, text: string) => {
    setNumberTexts((t) => ({ ...t, [key]: text }));
    setForm((f) => ({ ...f, [key]: parseOptionalNumber(text) }));
  };

  const onModelChosen = async (file: File | undefined) => {
    if (!file) return;
    try {
      const path = await saveThermalModel(file);
      setForm((f) => ({ ...f, thermalModelPath: path }));
    } catch (error) {
      console.error("Upload error:", error);
      void tell("Error uploading model file");
    } finally {
      if (modelInput.current) modelInput.current.value = "";
    }
  };

  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    setSaving(true);
    try {
      const part = partFormToInput(form);
      if (!editing && (await batchGetParts([part.partNumber])).some((p) => p.partNumber === part.partNumber)) {
        const replace = await ask({
          title: "Add Part",
          message: replacePartQuestion(part.partNumber),
          confirmLabel: "Replace",
          cancelLabel: "Cancel",
        });
        if (!replace) return;
      }
      await upsertPart(part);
      void noteLibraryChanged();
      onSaved();
    } catch (error) {
      console.error("Failed to save component", error);
      void tell("Failed to save component");
    } finally {
      setSaving(false);
    }
  };

  const title = editing ? "Edit Part" : "Add Part";
  const modelPath = form.thermalModelPath ?? "";
  const materialOptions = [{ value: NONE, label: "None" }, ...materials.map((m) => ({ value: m.name, label: m.name }))];
  const numberInput = (f: (typeof NUMBER_FIELDS)[number] | typeof HEIGHT_FIELD) => (
    <FormField key={f.key} label={f.label} htmlFor={`part-${f.key}`}>
      <TextInput
        id={`part-${f.key}`}
        type="number"
        step={f.step}
        value={numberTexts[f.key]}
        onChange={(e) => setNumber(f.key, e.target.value)}
      />
    </FormField>
  );

  return (
    <ModalDialog open={open} onOpenChange={onOpenChange} title={title} className="w-[640px]">
      <form onSubmit={(e) => void onSubmit(e)} className="grid grid-cols-2 gap-3">
        <FormField label="Part Number *" htmlFor="part-partNumber">
          <TextInput
            id="part-partNumber"
            required
            value={form.partNumber ?? ""}
            onChange={(e) => setText("partNumber", e.target.value)}
          />
        </FormField>
        <FormField label="Vendor Code" htmlFor="part-vendorCode">
          <TextInput id="part-vendorCode" value={form.vendorCode ?? ""} onChange={(e) => setText("vendorCode", e.target.value)} />
        </FormField>
        <FormField label="Description" htmlFor="part-description" wide>
          <TextInput
            id="part-description"
            value={form.description ?? ""}
            onChange={(e) => setText("description", e.target.value)}
          />
        </FormField>
        {NUMBER_FIELDS.map(numberInput)}
        <FormField label="Package Type" htmlFor="part-packageType">
          <TextInput
            id="part-packageType"
            value={form.packageType ?? ""}
            onChange={(e) => setText("packageType", e.target.value)}
          />
        </FormField>
        {numberInput(HEIGHT_FIELD)}
        <FormField label="Material" htmlFor="part-material" wide>
          <Choice
            id="part-material"
            ariaLabel="Material"
            value={form.materialName ? form.materialName : null}
            placeholder="Assign material"
            options={materialOptions}
            onChange={(v) => setForm((f) => ({ ...f, materialName: v === NONE ? undefined : v }))}
          />
        </FormField>
        <FormField label="Thermal Model" wide>
          <div className="flex min-w-0 items-center gap-2">
            <input
              ref={modelInput}
              type="file"
              className="hidden"
              data-testid="thermal-model-input"
              onChange={(e) => void onModelChosen(e.target.files?.[0])}
            />
            <Button onClick={() => modelInput.current?.click()}>
              <Upload size={14} /> {modelPath ? "Replace Model" : "Upload Model"}
            </Button>
            {modelPath && (
              <>
                <span className="min-w-0 flex-1 truncate text-sm" title={modelPath}>
                  {fileNameOf(modelPath)}
                </span>
                <IconButton
                  title="Download Model"
                  disabled={!isLocalAbsolutePath(modelPath)}
                  onClick={() => openModelPath(modelPath)}
                >
                  <Download size={14} />
                </IconButton>
              </>
            )}
          </div>
        </FormField>
        <div className="col-span-2 mt-2 flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            Save
          </Button>
        </div>
      </form>
      {messageBox}
    </ModalDialog>
  );
}

function emptyTexts(): Record<NumberKey, string> {
  return { power: "", rjb: "", rjc: "", tjLimit: "", tcLimit: "", height: "" };
}
