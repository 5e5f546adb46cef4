"use client";
// The pages' own message boxes in place of the browser's alert and confirm, which the desktop
// window shows as a light box titled "JavaScript - <address>" whatever the theme. One box at a
// time per owner; render `messageBox` where the box belongs (inside another dialog's content
// when it asks on that dialog's behalf, so the two stack as parent and child).
import { useCallback, useRef, useState, type ReactNode } from "react";

import { EDITION } from "@/shell/edition";

import { ModalDialog } from "./ModalDialog";
import { Button } from "./controls";

export interface MessageRequest {
  message: string;
  /** The dialog's title; the program's name when none is given. */
  title?: string;
  /** The button that answers true; "OK" when none is given. */
  confirmLabel?: string;
  /** The button that answers false; none makes the box a plain message. */
  cancelLabel?: string;
  /** The confirming button in the destructive colour (a delete). */
  destructive?: boolean;
}

interface Shown extends MessageRequest {
  answer: (confirmed: boolean) => void;
}

function MessageBoxView({ shown }: { shown: Shown | null }) {
  const confirmRef = useRef<HTMLButtonElement>(null);
  return (
    <ModalDialog
      open={shown !== null}
      // Escape, the corner close and a press outside all cancel.
      onOpenChange={(open) => !open && shown?.answer(false)}
      title={shown?.title ?? EDITION.productName}
      className="w-[26rem]"
      initialFocus={confirmRef}
    >
      {shown && (
        <form
          data-testid="message-box"
          onSubmit={(e) => {
            e.preventDefault();
            // Not the dialog's own parent form (the part dialog's), which would save.
            e.stopPropagation();
            shown.answer(true);
          }}
        >
          <p className="text-sm break-words whitespace-pre-line">{shown.message}</p>
          <div className="mt-5 flex justify-end gap-2">
            {shown.cancelLabel !== undefined && <Button onClick={() => shown.answer(false)}>{shown.cancelLabel}</Button>}
            <Button
              ref={confirmRef}
              type="submit"
              variant="primary"
              className={shown.destructive ? "bg-destructive text-white hover:brightness-90" : undefined}
            >
              {shown.confirmLabel ?? "OK"}
            </Button>
          </div>
        </form>
      )}
    </ModalDialog>
  );
}

/**
 * `ask` shows a box and answers whether its confirming button was chosen (Enter chooses it,
 * Escape cancels); `tell` shows a message with OK. A box asked for while one shows answers the
 * one before as cancelled.
 */
export function useMessageBox(): {
  messageBox: ReactNode;
  ask: (request: MessageRequest) => Promise<boolean>;
  tell: (message: string, title?: string) => Promise<void>;
} {
  const [shown, setShown] = useState<Shown | null>(null);
  const current = useRef<Shown | null>(null);
  const ask = useCallback(
    (request: MessageRequest) =>
      new Promise<boolean>((resolve) => {
        current.current?.answer(false);
        const next: Shown = {
          ...request,
          answer: (confirmed) => {
            if (current.current !== next) return;
            current.current = null;
            setShown(null);
            resolve(confirmed);
          },
        };
        current.current = next;
        setShown(next);
      }),
    [],
  );
  const tell = useCallback((message: string, title?: string) => ask({ message, title }).then(() => undefined), [ask]);
  return { messageBox: <MessageBoxView shown={shown} />, ask, tell };
}
