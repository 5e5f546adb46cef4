"use client";
// The small close control in a dialog's top right corner.
import { X } from "lucide-react";

import { useCloseDialog } from "./ui/dialogLayer";

export function DialogCornerClose() {
  const close = useCloseDialog();
  return (
    <button
      type="button"
      aria-label="Close"
      onClick={close}
      className="absolute top-4 right-4 rounded-sm opacity-70 transition-opacity hover:opacity-100"
    >
      <X className="size-4" aria-hidden />
    </button>
  );
}
