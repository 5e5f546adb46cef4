"use client";
// The modal dialog the library pages and Home's dialogs share. A file of its own, so a page
// that shows none at first does not load the dialog primitives with its first script.
import { Dialog } from "@base-ui/react/dialog";
import { X } from "lucide-react";
import type { ReactNode, RefObject } from "react";
import { twMerge } from "tailwind-merge";

export function ModalDialog({
  open,
  onOpenChange,
  title,
  children,
  className,
  initialFocus,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  children: ReactNode;
  className?: string;
  /** What takes the focus when the dialog opens (else its first control). */
  initialFocus?: RefObject<HTMLElement | null>;
}) {
  return (
    <Dialog.Root open={open} onOpenChange={(next) => onOpenChange(next)}>
      <Dialog.Portal>
        <Dialog.Backdrop className="fixed inset-0 z-40 bg-black/50 backdrop-blur-[1px]" />
        <Dialog.Popup
          initialFocus={initialFocus}
          className={twMerge(
            "fixed top-1/2 left-1/2 z-50 max-h-[90vh] w-[560px] max-w-[95vw] -translate-x-1/2 -translate-y-1/2 overflow-y-auto",
            "rounded-lg border border-neutral-500/30 bg-[var(--background)] p-5 text-[var(--foreground)] shadow-2xl",
            className,
          )}
        >
          <div className="mb-4 flex items-center justify-between">
            <Dialog.Title className="text-base font-semibold">{title}</Dialog.Title>
            <Dialog.Close className="rounded p-1 text-muted-foreground hover:bg-neutral-500/15" aria-label="Close">
              <X size={16} />
            </Dialog.Close>
          </div>
          {children}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
