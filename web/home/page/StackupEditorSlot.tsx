"use client";
// The stack-up editor with its open flag of its own: opening it renders the dialog alone, not
// the whole Home page around it. It stays in the page, hidden, once its code is there: the editor
// is a large table of fields, and an opening then only shows what is built and laid out already.
import { memo, useEffect, useState, type MutableRefObject } from "react";

import { lazyDialog } from "@/shell/lazyDialog";

import { useStackupEditor, type StackupEditorInputs } from "../stackup/useStackupEditor";

const StackupEditorDialog = lazyDialog(() => import("../stackup/StackupEditorDialog").then((m) => m.StackupEditorDialog), {
  mountClosed: true,
});

export const StackupEditorSlot = memo(function StackupEditorSlot({
  opener,
  ...inputs
}: Omit<StackupEditorInputs, "open" | "setOpen"> & {
  /** Set to the function that opens the editor (the menu's handler calls it). */
  opener: MutableRefObject<() => void>;
}) {
  const [open, setOpen] = useState(false);
  const stackupEditor = useStackupEditor({ ...inputs, open, setOpen });
  useEffect(() => {
    opener.current = stackupEditor.onEditStackup;
  }, [opener, stackupEditor.onEditStackup]);
  return <StackupEditorDialog {...stackupEditor.dialogProps} keepMounted />;
});
