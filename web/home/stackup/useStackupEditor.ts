"use client";
// The stack-up editor's inputs, read from the store each by its own selector, and its Apply. The
// editor reads them itself, so a new thickness text (the board file's, read after an IDF import
// has painted) renders the dialog alone, not the page.
import { useCallback, useMemo } from "react";

import { odbExplicitThicknessMm as explicitThicknessOf, selectStackup, useWorkspaceStore } from "@/project/store";
import type { Stackup } from "@/project/stackup";

import { applyStackupResult } from "./applyStackup";
import type { StackupEditorDialogProps } from "./StackupEditorDialog";
import { leadingNumber } from "./stackupEditorModel";

type LogLevel = "info" | "success" | "error";

export interface StackupEditorInputs {
  open: boolean;
  setOpen: (open: boolean) => void;
  addLog: (message: string, level?: LogLevel) => void;
}


export function useStackupEditor(inputs: StackupEditorInputs): { onEditStackup: () => void; dialogProps: StackupEditorDialogProps } {
  const { open, setOpen, addLog } = inputs;
  const stackup = useWorkspaceStore(selectStackup);
  const odbExplicitThicknessMm = useWorkspaceStore(explicitThicknessOf);
  const thickness = useWorkspaceStore((s) => s.thickness);
  const onEditStackup = useCallback(() => setOpen(true), [setOpen]);
  const onSave = useCallback(
    (stackup: Stackup, pcbThicknessMm: number) => applyStackupResult(stackup, pcbThicknessMm, { store: useWorkspaceStore, addLog }),
    [addLog],
  );
  const dialogProps = useMemo(
    (): StackupEditorDialogProps => ({
      open,
      onOpenChange: setOpen,
      stackup,
      thicknessHintMm: leadingNumber(thickness),
      odbExplicitThicknessMm,
      onSave,
    }),
    [open, setOpen, stackup, thickness, odbExplicitThicknessMm, onSave],
  );
  return { onEditStackup, dialogProps };
}
