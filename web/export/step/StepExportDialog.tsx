"use client";
// Asks which components the STEP file holds: every instance, or what the current canvas shows.
import { ModalDialog } from "@/shell/ui/ModalDialog";
import { Button } from "@/shell/ui/controls";

import type { StepExportMode } from "./stepExport";

export interface StepExportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  mode: StepExportMode;
  onModeChange: (mode: StepExportMode) => void;
  allCount: number;
  canvasCount: number;
  onExport: () => void;
}

export function StepExportDialog({ open, onOpenChange, mode, onModeChange, allCount, canvasCount, onExport }: StepExportDialogProps) {
  const choices: { value: StepExportMode; label: string }[] = [
    { value: "all", label: `All components (${allCount})` },
    { value: "canvas", label: `Current canvas visible components (${canvasCount})` },
  ];
  return (
    <ModalDialog open={open} onOpenChange={onOpenChange} title="Export STEP Solid" className="w-[440px]">
      <p className="mb-3 text-sm text-neutral-400">Choose which components to include in the STEP export.</p>
      <fieldset className="mb-5 flex flex-col gap-2" aria-label="Components to export">
        {choices.map((choice) => (
          <label key={choice.value} className="flex cursor-pointer items-center gap-2 text-sm">
            <input
              type="radio"
              name="step-export-mode"
              value={choice.value}
              checked={mode === choice.value}
              onChange={() => onModeChange(choice.value)}
              className="accent-blue-600"
            />
            {choice.label}
          </label>
        ))}
      </fieldset>
      <div className="flex justify-end gap-2">
        <Button onClick={() => onOpenChange(false)}>Cancel</Button>
        <Button variant="primary" onClick={onExport}>
          Export
        </Button>
      </div>
    </ModalDialog>
  );
}
