"use client";
// The stack-up editor as the Home page mounts it: the menu handler that opens it, and the
// dialog's inputs and Apply.
import { useCallback, useMemo } from "react";

import { useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";
import type { Stackup } from "@/project/stackup";

import { applyStackupResult } from "./applyStackup";
import type { StackupEditorDialogProps } from "./StackupEditorDialog";
import { leadingNumber } from "./stackupEditorModel";

type LogLevel = "info" | "success" | "error";

export interface StackupEditorInputs {
  open: boolean;
  setOpen: (open: boolean) => void;
  pcbProject: PcbProject | null;
  odbStackup: Stackup | null;
  setOdbStackup: (stackup: Stackup) => void;
  odbExplicitThicknessMm: number | null;
  /** The store's thickness text. */
  thickness: string;
  addLog: (message: string, level?: LogLevel) => void;
}

export function useStackupEditor(inputs: StackupEditorInputs): { onEditStackup: () => void; dialogProps: StackupEditorDialogProps } {
  const { open, setOpen, pcbProject, odbStackup, setOdbStackup, odbExplicitThicknessMm, thickness, addLog } = inputs;
  const onEditStackup = useCallback(() => setOpen(true), [setOpen]);
  const onSave = useCallback(
    (stackup: Stackup, pcbThicknessMm: number) => applyStackupResult(stackup, pcbThicknessMm, { store: useWorkspaceStore, setOdbStackup, addLog }),
    [setOdbStackup, addLog],
  );
  const dialogProps = useMemo(
    (): StackupEditorDialogProps => ({
      open,
      onOpenChange: setOpen,
      stackup: pcbProject?.board.stackup ?? odbStackup,
      thicknessHintMm: leadingNumber(thickness),
      odbExplicitThicknessMm,
      onSave,
    }),
    [open, setOpen, pcbProject?.board.stackup, odbStackup, thickness, odbExplicitThicknessMm, onSave],
  );
  return { onEditStackup, dialogProps };
}
