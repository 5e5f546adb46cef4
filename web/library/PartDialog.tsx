"use client";
// The add and edit dialog of the Components Library page.
import { Download, Upload } from "lucide-react";
import { useMemo, useRef, useState, type FormEvent } from "react";

import { saveThermalModel } from "@/shell/bridge";

import { noteLibraryChanged } from "./libraryChanges";
import { batchGetParts, upsertPart } from "./native";
import { useMessageBox } from "../shell/ui/MessageBox";
import { openModelPath } from "./LibraryToasts";
import type { MaterialChoice } from "@/project/libraryRecords";
import { PART_FIELDS, labelWithUnit, type PartField, type PartFieldSpec } from "@/project/partFields";
import { fileNameOf, isLocalAbsolutePath, parseOptionalNumber, partFormToInput, type PartForm } from "./pageModel";
import { ModalDialog } from "../shell/ui/ModalDialog";
import { Button, FormField, IconButton, TextInput } from "../shell/ui/controls";
import { Choice } from "../shell/ui/choice";

type DialogField = Extract<PartField, { dialog: object }>;
type NumberField = Extract<DialogField, { kind: "number" }>;
type NumberKey = NumberField["library"];
type TextKey = Exclude<Extract<DialogField, { kind: "text" }>, { control: string }>["library"];

/** The dialog's fields, in the order it shows them. It has no footprint field: a stored footprint
 *  travels along when a part is edited. */
const DIALOG_FIELDS: readonly DialogField[] = PART_FIELDS.filter((f): f is DialogField => "dialog" in f);
const NUMBER_FIELDS = DIALOG_FIELDS.filter((f): f is NumberField => f.kind === "number");

const dialogOf = (f: DialogField): NonNullable<PartFieldSpec["dialog"]> => f.dialog;

function dialogLabel(f: DialogField): string {
  const spec: PartFieldSpec = f;
  return dialogOf(f).label ?? (spec.required ? `${f.label} *` : labelWithUnit(f));
}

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
  keepMounted,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** An edit of a stored part; otherwise a new part, which never replaces one unasked. */
  editing: boolean;
  form: PartForm;
  setForm: (update: (f: PartForm) => PartForm) => void;
  materials: MaterialChoice[];
  onSaved: () => void;
  /** Stays in the page, hidden, while closed (see ModalDialog). */
  keepMounted?: boolean;
}) {
  // The typed texts of the number fields, so a half-typed number ("1.") stays as typed.
  const [numberTexts, setNumberTexts] = useState<Record<NumberKey, string>>(() => emptyTexts());
  const modelInput = useRef<HTMLInputElement>(null);
  const [saving, setSaving] = useState(false);
  const { messageBox, ask, tell } = useMessageBox();

  // The number texts are taken from the form when the dialog opens (later edits keep their own
  // texts), in the render that opens it: an effect would render the whole form a second time
  // before the dialog first shows.
  const [shownOpen, setShownOpen] = useState(false);
  if (open !== shownOpen) {
    setShownOpen(open);
    if (open) {
      const texts = emptyTexts();
      for (const f of NUMBER_FIELDS) texts[f.library] = numberText(form[f.library], dialogOf(f).zeroShowsEmpty === true);
      // The same texts keep the same object: a kept dialog's opening then builds no field again.
      setNumberTexts((shown) => (NUMBER_FIELDS.every((f) => shown[f.library] === texts[f.library]) ? shown : texts));
    }
  }
  // Read when they run: the page hands a new `onSaved` on each of its renders.
  const latest = useRef({ onSaved, onOpenChange });
  latest.current = { onSaved, onOpenChange };

  // The form is built again only when what it shows changes, not when the dialog opens or closes.
  const body = useMemo(() => {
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
        latest.current.onSaved();
      } catch (error) {
        console.error("Failed to save component", error);
        void tell("Failed to save component");
      } finally {
        setSaving(false);
      }
    };

    const modelPath = form.thermalModelPath ?? "";
    const materialOptions = [{ value: NONE, label: "None" }, ...materials.map((m) => ({ value: m.name, label: m.name }))];
    const fieldInput = (f: DialogField) => {
      const id = `part-${f.library}`;
      const wide = dialogOf(f).wide === true;
      if ("control" in f && f.control === "material")
        return (
          <FormField key={id} label={dialogLabel(f)} htmlFor={id} wide={wide}>
            <Choice
              id={id}
              ariaLabel={f.label}
              value={form.materialName ? form.materialName : null}
              placeholder="Assign material"
              options={materialOptions}
              onChange={(v) => setForm((prev) => ({ ...prev, materialName: v === NONE ? undefined : v }))}
            />
          </FormField>
        );
      if ("control" in f && f.control === "modelFile")
        return (
          <FormField key={id} label={dialogLabel(f)} wide={wide}>
            {modelField}
          </FormField>
        );
      if (f.kind === "number")
        return (
          <FormField key={id} label={dialogLabel(f)} htmlFor={id} wide={wide}>
            <TextInput
              id={id}
              type="number"
              step={f.dialog.step}
              value={numberTexts[f.library]}
              onChange={(e) => setNumber(f.library, e.target.value)}
            />
          </FormField>
        );
      const key = f.library as TextKey;
      return (
        <FormField key={id} label={dialogLabel(f)} htmlFor={id} wide={wide}>
          <TextInput id={id} required={(f as PartFieldSpec).required === true} value={form[key] ?? ""} onChange={(e) => setText(key, e.target.value)} />
        </FormField>
      );
    };
    const modelField = (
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
            <IconButton title="Download Model" disabled={!isLocalAbsolutePath(modelPath)} onClick={() => openModelPath(modelPath)}>
              <Download size={14} />
            </IconButton>
          </>
        )}
      </div>
    );

    return (
      <form onSubmit={(e) => void onSubmit(e)} className="grid grid-cols-2 gap-3">
        {DIALOG_FIELDS.map(fieldInput)}
        <div className="col-span-2 mt-2 flex justify-end gap-2">
          <Button onClick={() => latest.current.onOpenChange(false)}>Cancel</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            Save
          </Button>
        </div>
      </form>
    );
  }, [form, numberTexts, saving, materials, editing, setForm, ask, tell]);

  return (
    <ModalDialog open={open} onOpenChange={onOpenChange} title={editing ? "Edit Part" : "Add Part"} className="w-[640px]" keepMounted={keepMounted}>
      {body}
      {messageBox}
    </ModalDialog>
  );
}

function emptyTexts(): Record<NumberKey, string> {
  return Object.fromEntries(NUMBER_FIELDS.map((f) => [f.library, ""])) as Record<NumberKey, string>;
}
