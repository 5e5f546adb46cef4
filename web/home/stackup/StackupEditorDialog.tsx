"use client";
// "PCB Stackup Editor": the board's layers and thickness, edited on a copy in mm or mil and
// handed to the page only on Apply.
import { Plus, Trash2 } from "lucide-react";
import { useEffect, useMemo, useState } from "react";

import { ModalDialog } from "@/shell/ui/ModalDialog";
import { Button, IconButton } from "@/shell/ui/controls";
import { cn } from "@/shell/cn";
import { STACKUP_EDITOR_LAYER_TYPES, type Stackup, type StackupEditorLayerType, type StackupLayer } from "@/project/stackup";

import {
  addLayer,
  buildAppliedStackup,
  changeLayerType,
  deleteLayer,
  formatLength,
  fromUnit,
  moveLayer,
  openEditor,
  readTypedNumber,
  sumThickness,
  type EditorInputs,
  type EditorState,
  type LengthUnit,
} from "./stackupEditorModel";

export interface StackupEditorDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  stackup: Stackup | null | undefined;
  thicknessHintMm: number;
  odbExplicitThicknessMm: number | null | undefined;
  onSave: (stackup: Stackup, pcbThicknessMm: number) => void;
  /** Stays in the page while closed, its rows following the inputs, so an opening only shows it. */
  keepMounted?: boolean;
}

// While closed, how long the inputs stay unchanged before the kept rows follow them (a thickness
// being typed on the page renders nothing here until it pauses); the first rows are built at once.
const FOLLOW_INPUTS_MS = 400;

const inputClass =
  "h-7 w-full min-w-0 rounded-md border border-[var(--border)] bg-transparent px-2 text-xs focus:border-blue-500 focus:outline-none read-only:opacity-70";

/** A number input that shows `display` unless the user is typing, and reports each keystroke. */
function NumberInput({
  display,
  onValue,
  label,
  readOnly,
}: {
  display: string;
  onValue?: (text: string) => void;
  label: string;
  readOnly?: boolean;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <input
      type="text"
      inputMode="decimal"
      aria-label={label}
      readOnly={readOnly}
      value={draft ?? display}
      onChange={(e) => {
        setDraft(e.target.value);
        onValue?.(e.target.value);
      }}
      onBlur={() => setDraft(null)}
      className={cn(inputClass, "text-right tabular-nums")}
    />
  );
}

// Native selects: a table of layers holds one per row, and they open at once.
const selectClass =
  "h-7 w-full rounded-md border border-[var(--border)] bg-[var(--background)] px-1.5 text-xs text-[var(--foreground)] focus:border-blue-500 focus:outline-none";

export function StackupEditorDialog({
  open,
  onOpenChange,
  stackup,
  thicknessHintMm,
  odbExplicitThicknessMm,
  onSave,
  keepMounted = false,
}: StackupEditorDialogProps) {
  // Kept between openings while the page stays.
  const [unit, setUnit] = useState<LengthUnit>("mm");
  const [state, setState] = useState<EditorState>({ rows: [], pcbThicknessMm: 0 });

  // The rows are filled from the inputs in the render that opens the editor (and again when an
  // input changes while it is open): an effect would render the whole table a second time before
  // the dialog first shows. A closing drops the edits: the next rows are built from the inputs.
  const [shownInputs, setShownInputs] = useState<EditorInputs | null>(null);
  const [wasOpen, setWasOpen] = useState(open);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (!open) setShownInputs(null);
  }
  const inputsChanged =
    shownInputs === null ||
    shownInputs.stackup !== stackup ||
    !Object.is(shownInputs.thicknessHintMm, thicknessHintMm) ||
    !Object.is(shownInputs.odbExplicitThicknessMm, odbExplicitThicknessMm);
  if (open && inputsChanged) {
    const inputs = { stackup, thicknessHintMm, odbExplicitThicknessMm };
    setShownInputs(inputs);
    setState(openEditor(inputs));
  }

  // Kept in the page while closed: once the inputs have settled, the rows are built from them as
  // an opening would build them, so the next opening finds them built and laid out and changes
  // nothing but the dialog's visibility.
  const firstRows = state.rows.length === 0;
  useEffect(() => {
    if (!keepMounted || open || !inputsChanged) return;
    const timer = setTimeout(() => {
      const inputs = { stackup, thicknessHintMm, odbExplicitThicknessMm };
      setShownInputs(inputs);
      setState(openEditor(inputs));
    }, firstRows ? 0 : FOLLOW_INPUTS_MS);
    return () => clearTimeout(timer);
  }, [keepMounted, open, inputsChanged, firstRows, stackup, thicknessHintMm, odbExplicitThicknessMm]);

  // The body is built again only when the rows or the unit change, not when the dialog opens or
  // closes: a kept dialog's opening then renders its frame alone.
  const body = useMemo(() => {
    const { rows } = state;
    const setRows = (change: (rows: StackupLayer[]) => StackupLayer[]) => setState((s) => ({ ...s, rows: change(s.rows) }));
    const setRow = (index: number, change: (row: StackupLayer) => StackupLayer) =>
      setRows((list) => list.map((row, i) => (i === index ? change(row) : row)));

    const apply = () => {
      const result = buildAppliedStackup(state);
      onSave(result.stackup, result.pcbThicknessMm);
      onOpenChange(false);
    };

    return (
      <div className="flex min-h-0 flex-1 flex-col gap-3">
        <div className="grid grid-cols-3 gap-3">
          <label className="flex flex-col gap-1 text-xs font-medium text-[var(--muted-foreground)]">
            PCB Thickness
            <NumberInput
              label="PCB Thickness"
              display={formatLength(state.pcbThicknessMm, unit)}
              onValue={(text) => setState((s) => ({ ...s, pcbThicknessMm: fromUnit(readTypedNumber(text), unit) }))}
            />
          </label>
          <label className="flex flex-col gap-1 text-xs font-medium text-[var(--muted-foreground)]">
            Stackup Calculated Thickness
            <NumberInput label="Stackup Calculated Thickness" readOnly display={formatLength(sumThickness(rows), unit)} />
          </label>
          <label className="flex flex-col gap-1 text-xs font-medium text-[var(--muted-foreground)]">
            Layer Thickness Unit
            <select value={unit} onChange={(e) => setUnit(e.target.value as LengthUnit)} className={selectClass}>
              <option value="mm">mm</option>
              <option value="mil">mil</option>
            </select>
          </label>
        </div>
        <div>
          <Button onClick={() => setRows((list) => addLayer(list))} className="h-7 text-xs">
            <Plus size={14} /> Add Layer
          </Button>
        </div>
        <div className="min-h-0 flex-1 overflow-auto rounded-md border border-[var(--border)]">
          <table className="w-full border-collapse text-xs">
            <thead className="sticky top-0 bg-[var(--muted)] text-left">
              <tr>
                {["Name", "Layer Type", "Material", `Thickness (${unit})`, "% Cu Cover", "Move", "Delete"].map((h) => (
                  <th key={h} className="px-2 py-1.5 font-semibold">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {rows.map((row, index) => (
                <tr key={row.id} className="border-t border-[var(--border)]">
                  <td className="px-2 py-1">
                    <input aria-label={`Name ${index + 1}`} className={inputClass} value={row.name} onChange={(e) => setRow(index, (r) => ({ ...r, name: e.target.value }))} />
                  </td>
                  <td className="w-36 px-2 py-1">
                    <select
                      aria-label={`Layer Type ${index + 1}`}
                      value={row.type}
                      onChange={(e) => setRow(index, (r) => changeLayerType(r, e.target.value as StackupEditorLayerType))}
                      className={selectClass}
                    >
                      {STACKUP_EDITOR_LAYER_TYPES.map((type) => (
                        <option key={type} value={type}>
                          {type}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td className="px-2 py-1">
                    <input
                      aria-label={`Material ${index + 1}`}
                      className={inputClass}
                      value={row.material ?? ""}
                      onChange={(e) => setRow(index, (r) => ({ ...r, material: e.target.value }))}
                    />
                  </td>
                  <td className="w-32 px-2 py-1">
                    <NumberInput
                      label={`Thickness ${index + 1}`}
                      display={formatLength(row.thickness, unit) || "0.0000"}
                      onValue={(text) => setRow(index, (r) => ({ ...r, thickness: fromUnit(readTypedNumber(text), unit) }))}
                    />
                  </td>
                  <td className="w-28 px-2 py-1">
                    <NumberInput
                      label={`Cover ${index + 1}`}
                      display={typeof row.coverPercent === "number" && Number.isFinite(row.coverPercent) ? row.coverPercent.toFixed(1) : ""}
                      onValue={(text) => setRow(index, (r) => ({ ...r, coverPercent: readTypedNumber(text) }))}
                    />
                  </td>
                  <td className="px-2 py-1 whitespace-nowrap">
                    <IconButton title={`Move up ${index + 1}`} disabled={index === 0} onClick={() => setRows((list) => moveLayer(list, index, -1))} className="h-7 w-7">
                      ↑
                    </IconButton>
                    <IconButton
                      title={`Move down ${index + 1}`}
                      disabled={index === rows.length - 1}
                      onClick={() => setRows((list) => moveLayer(list, index, 1))}
                      className="h-7 w-7"
                    >
                      ↓
                    </IconButton>
                  </td>
                  <td className="px-2 py-1">
                    <IconButton title={`Delete ${index + 1}`} variant="danger" disabled={rows.length <= 1} onClick={() => setRows((list) => deleteLayer(list, index))} className="h-7 w-7">
                      <Trash2 size={14} />
                    </IconButton>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <div className="flex justify-end gap-2">
          <Button onClick={() => onOpenChange(false)}>Cancel</Button>
          <Button variant="primary" onClick={apply}>
            Apply
          </Button>
        </div>
      </div>
    );
  }, [state, unit, onSave, onOpenChange]);

  return (
    <ModalDialog
      open={open}
      onOpenChange={onOpenChange}
      title="PCB Stackup Editor"
      keepMounted={keepMounted}
      className="flex h-[85vh] max-h-[90vh] min-h-[560px] w-[1100px] max-w-[calc(100vw-32px)] min-w-[min(900px,calc(100vw-32px))] resize flex-col overflow-auto"
    >
      {body}
    </ModalDialog>
  );
}
