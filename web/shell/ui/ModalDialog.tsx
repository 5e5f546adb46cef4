"use client";
// The modal dialog the library pages and Home's dialogs share: a title, the corner close and the
// content on the pages' one modal layer.
import { X } from "lucide-react";
import { useId, type ReactNode, type RefObject } from "react";
import { twMerge } from "tailwind-merge";

import { DialogLayer } from "./dialogLayer";

export function ModalDialog({
  open,
  onOpenChange,
  title,
  children,
  className,
  initialFocus,
  keepMounted,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  children: ReactNode;
  className?: string;
  /** What takes the focus when the dialog opens (else its first control). */
  initialFocus?: RefObject<HTMLElement | null>;
  /** Stays in the page, hidden and inert, while closed (see DialogLayer). */
  keepMounted?: boolean;
}) {
  const titleId = useId();
  return (
    <DialogLayer
      open={open}
      onOpenChange={onOpenChange}
      labelledBy={titleId}
      initialFocus={initialFocus}
      keepMounted={keepMounted}
      // No blurred shadow, as for the centred dialogs: it is the dearest part of the box to paint.
      className={twMerge(
        "fixed top-1/2 left-1/2 z-50 max-h-[90vh] w-[560px] max-w-[95vw] -translate-x-1/2 -translate-y-1/2 overflow-y-auto outline-none",
        "rounded-lg border border-neutral-500/30 bg-[var(--background)] p-5 text-[var(--foreground)]",
        className,
      )}
    >
      <div className="mb-4 flex items-center justify-between">
        <h2 id={titleId} className="text-base font-semibold">
          {title}
        </h2>
        <button
          type="button"
          className="rounded p-1 text-muted-foreground hover:bg-neutral-500/15"
          aria-label="Close"
          onClick={() => onOpenChange(false)}
        >
          <X size={16} />
        </button>
      </div>
      {children}
    </DialogLayer>
  );
}
