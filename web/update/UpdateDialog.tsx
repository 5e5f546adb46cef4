"use client";
// Placeholder: the update dialog with its own release check comes with the update feature.
import { Dialog } from "@base-ui/react/dialog";

import { APP_VERSION, EDITION } from "@/shell/edition";

export interface UpdateDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export function UpdateDialog({ open, onOpenChange }: UpdateDialogProps) {
  return (
    <Dialog.Root open={open} onOpenChange={(next) => onOpenChange(next)}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-50 bg-black/50" />
        <Dialog.Popup className="fixed top-1/2 left-1/2 z-50 grid w-[calc(100%-2rem)] -translate-x-1/2 -translate-y-1/2 gap-4 rounded-lg border bg-popover p-6 text-popover-foreground shadow-lg outline-none sm:max-w-[425px]">
          <Dialog.Title className="text-lg leading-none font-semibold">{EDITION.copy.updateTitle}</Dialog.Title>
          <Dialog.Description className="text-sm text-muted-foreground">
            {EDITION.copy.updateCurrent(APP_VERSION)}
          </Dialog.Description>
          <div className="flex justify-end">
            <Dialog.Close className="inline-flex h-8 items-center rounded-md border px-3 text-sm font-medium hover:bg-accent">
              {EDITION.copy.close}
            </Dialog.Close>
          </div>
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
