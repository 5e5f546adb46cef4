"use client";
// The part dialog with its open flag and form of its own: opening it (and each keystroke in it)
// renders the dialog alone, not the Components Library page and its table of parts. Once the page
// has painted, the dialog stays in it, hidden, so an opening shows a form already laid out.
import { memo, useEffect, useState, type MutableRefObject } from "react";

import type { MaterialChoice, PartRecord } from "@/project/libraryRecords";
import { afterNextPaint } from "@/shell/afterNextPaint";

import { PartDialog } from "./PartDialog";
import type { PartForm } from "./pageModel";

export interface PartDialogOpener {
  openNew: () => void;
  openEdit: (part: PartRecord) => void;
}

// One empty form for every new part, so a kept dialog opened again for a new part finds its form
// unchanged and builds none of its fields again.
const NEW_PART: PartForm = {};

export const PartDialogSlot = memo(function PartDialogSlot({
  opener,
  materials,
  onSaved,
}: {
  /** Set to the functions that open the dialog (the page's buttons call them). */
  opener: MutableRefObject<PartDialogOpener>;
  materials: MaterialChoice[];
  /** After a part was stored; the dialog has closed itself. */
  onSaved: () => void;
}) {
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const [form, setForm] = useState<PartForm>(NEW_PART);
  const [kept, setKept] = useState(false);
  useEffect(() => afterNextPaint(() => setKept(true)), []);

  useEffect(() => {
    opener.current = {
      openNew: () => {
        setEditing(false);
        setForm(NEW_PART);
        setOpen(true);
      },
      openEdit: (part) => {
        setEditing(true);
        setForm({ ...part });
        setOpen(true);
      },
    };
  }, [opener]);

  const saved = () => {
    setOpen(false);
    setForm(NEW_PART);
    onSaved();
  };

  // Kept also when opened before the first paint: a dialog never turns kept while it shows (its
  // content would be built again, losing what was typed).
  return <PartDialog open={open} onOpenChange={setOpen} editing={editing} form={form} setForm={setForm} materials={materials} onSaved={saved} keepMounted={kept || open} />;
});
