"use client";
// The two dialogs that collect the options of the thermal via and thermal pad exports.
import type { ReactNode } from "react";

import { ModalDialog } from "@/shell/ui/ModalDialog";
import { Button, FormField, TextInput } from "@/shell/ui/controls";
import { Choice } from "@/shell/ui/choice";
import type { MaterialRecord } from "@/project/libraryRecords";

import { SIDE_FILTER_LABELS, type ExportSideFilter } from "../ecxml/components";

const SIDE_OPTIONS = (Object.keys(SIDE_FILTER_LABELS) as ExportSideFilter[]).map((value) => ({ value, label: SIDE_FILTER_LABELS[value] }));

interface MaterialFieldProps {
  id: string;
  materials: readonly MaterialRecord[];
  loading: boolean;
  selected: string;
  placeholder: string;
  onSelect: (name: string) => void;
}

function MaterialField({ id, materials, loading, selected, placeholder, onSelect }: MaterialFieldProps) {
  return (
    <FormField label="Material" htmlFor={id}>
      <Choice
        id={id}
        ariaLabel="Material"
        value={selected === "" ? null : selected}
        options={materials.map((m) => ({ value: m.name, label: m.name }))}
        placeholder={loading ? "Loading materials..." : placeholder}
        onChange={onSelect}
      />
      {!loading && materials.length === 0 && <p className="text-xs text-red-500">No materials are available in the material library.</p>}
    </FormField>
  );
}

function ThicknessField(props: { id: string; label: string; value: string; onChange: (v: string) => void; note: string; placeholder?: string }) {
  const { id, label, value, onChange, note, placeholder } = props;
  return (
    <FormField label={label} htmlFor={id}>
      <TextInput id={id} type="number" step={0.001} min={0} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      <p className="text-xs text-neutral-400">{note}</p>
    </FormField>
  );
}

function DialogFrame(props: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  description: string;
  /** Which components the export writes, under the description. */
  selectionNote: string;
  canExport: boolean;
  onExport: () => void;
  children: ReactNode;
}) {
  return (
    <ModalDialog open={props.open} onOpenChange={props.onOpenChange} title={props.title} className="w-[440px]">
      <p className="mb-2 text-sm text-neutral-400">{props.description}</p>
      <p className="mb-4 text-sm">{props.selectionNote}</p>
      <div className="flex flex-col gap-3">{props.children}</div>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={() => props.onOpenChange(false)}>Cancel</Button>
        <Button variant="primary" disabled={!props.canExport} onClick={props.onExport}>
          Export
        </Button>
      </div>
    </ModalDialog>
  );
}

function SideField({ id, side, onSide }: { id: string; side: ExportSideFilter; onSide: (side: ExportSideFilter) => void }) {
  return (
    <FormField label="Component Side" htmlFor={id}>
      <Choice id={id} ariaLabel="Component Side" value={side} options={SIDE_OPTIONS} onChange={(v) => onSide(v as ExportSideFilter)} />
    </FormField>
  );
}

export interface ThermalViaExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  side: ExportSideFilter;
  onSide: (side: ExportSideFilter) => void;
  thickness: string;
  onThickness: (text: string) => void;
  materials: readonly MaterialRecord[];
  loading: boolean;
  material: string;
  onMaterial: (name: string) => void;
  onExport: () => void;
  /** Which components get a via ("Has Via" ticked or not). */
  selectionNote: string;
}

export function ThermalViaExportDialog(p: ThermalViaExportDialogProps) {
  return (
    <DialogFrame
      open={p.open}
      onOpenChange={p.onOpenChange}
      title="Export Thermal Via ECXML"
      description="Create thermal via blocks from component footprint outline and PCB thickness. Material output is optional for compatibility tuning."
      selectionNote={p.selectionNote}
      canExport={!p.loading && p.material !== ""}
      onExport={p.onExport}
    >
      <SideField id="via-side" side={p.side} onSide={p.onSide} />
      <ThicknessField
        id="via-thickness"
        label="PCB Thickness (mm)"
        value={p.thickness}
        onChange={p.onThickness}
        note="This value updates the project PCB thickness when exported."
      />
      <MaterialField id="via-material" materials={p.materials} loading={p.loading} selected={p.material} placeholder="Select Via material" onSelect={p.onMaterial} />
    </DialogFrame>
  );
}

export interface ThermalPadExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  side: ExportSideFilter;
  onSide: (side: ExportSideFilter) => void;
  padThickness: string;
  onPadThickness: (text: string) => void;
  pcbThickness: string;
  onPcbThickness: (text: string) => void;
  importedThicknessText: string;
  materials: readonly MaterialRecord[];
  loading: boolean;
  material: string;
  onMaterial: (name: string) => void;
  onExport: () => void;
  /** Which components get a pad ("Has TIM" ticked or not). */
  selectionNote: string;
  /** Parts have "Has TIM" ticked: an empty pad thickness gives each pad its part's TIM thickness. */
  padThicknessFromParts: boolean;
}

export function ThermalPadExportDialog(p: ThermalPadExportDialogProps) {
  return (
    <DialogFrame
      open={p.open}
      onOpenChange={p.onOpenChange}
      title="Export Thermal Pad ECXML"
      description="Create thermal interface pads on the component outer surface. Placement uses component side and component height relative to PCB."
      selectionNote={p.selectionNote}
      canExport={!p.loading && p.material !== ""}
      onExport={p.onExport}
    >
      <SideField id="pad-side" side={p.side} onSide={p.onSide} />
      <ThicknessField
        id="pad-thickness"
        label="Pad Thickness (mm)"
        value={p.padThickness}
        onChange={p.onPadThickness}
        placeholder={p.padThicknessFromParts ? "Each part's TIM thickness" : undefined}
        note={
          p.padThicknessFromParts
            ? "Empty: each pad as thick as its part's TIM thickness; a value here applies to all thermal pads"
            : "Default: 1 mm (single thickness applied to all thermal pads)"
        }
      />
      <ThicknessField
        id="pad-pcb-thickness"
        label="PCB Thickness (mm)"
        value={p.pcbThickness}
        onChange={p.onPcbThickness}
        note={p.importedThicknessText !== "" ? `Default from imported PCB: ${p.importedThicknessText} mm` : "Required for Top or Top + Bottom export"}
      />
      <MaterialField id="pad-material" materials={p.materials} loading={p.loading} selected={p.material} placeholder="Select TIM material" onSelect={p.onMaterial} />
    </DialogFrame>
  );
}
