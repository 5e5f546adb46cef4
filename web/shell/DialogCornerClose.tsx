"use client";
// The small close control in a dialog's top right corner.
import { Dialog } from "@base-ui/react/dialog";
import { X } from "lucide-react";

export function DialogCornerClose() {
  return (
    <Dialog.Close
      aria-label="Close"
      className="absolute top-4 right-4 rounded-sm opacity-70 transition-opacity hover:opacity-100"
    >
      <X className="size-4" aria-hidden />
    </Dialog.Close>
  );
}
