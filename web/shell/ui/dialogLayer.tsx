"use client";
// The one modal layer every dialog of the pages stands on: a backdrop and a box put into the page
// in the same commit as the press that opens them, placed by CSS alone (no measuring pass). The
// backdrop takes every press outside the box (a press on it cancels), Tab and Shift+Tab stay inside
// the box, Escape cancels the topmost dialog only, the page behind is hidden from assistive tools,
// and the focus goes back to where it was on close. A dialog may also stay in the page while closed
// (`keepMounted`), hidden and inert, so that opening it only shows what is laid out already.
import { createContext, useContext, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";

import { afterNextPaint } from "../afterNextPaint";
import { isTextField, isTypedCharacter, typeInto } from "../keysTypedBeforePress";

const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"]), [contenteditable="true"]';

/** The controls of `box` that Tab reaches, in order. */
function tabbableIn(box: HTMLElement): HTMLElement[] {
  return Array.from(box.querySelectorAll<HTMLElement>(TABBABLE)).filter((el) => el.tabIndex >= 0 && !el.closest("[inert], [hidden]"));
}

// How many open dialogs hide each element, and whether it was hidden before the first of them,
// so a dialog stacked on another gives back only what it hid itself.
const hiddenBy = new Map<Element, { count: number; before: boolean }>();

/**
 * Hides from assistive tools everything of the page beside `keep` and the other dialogs (a live
 * region, the toasts, stays heard), as a modal dialog's page is; returns the undoing.
 */
function hideOthers(keep: Element[]): () => void {
  const kept = new Set<Element>();
  for (const el of [...keep, ...document.body.querySelectorAll("[aria-live]")]) {
    for (let node: Element | null = el; node && node !== document.body; node = node.parentElement) kept.add(node);
  }
  const hidden: Element[] = [];
  const walk = (parent: Element) => {
    for (const child of Array.from(parent.children)) {
      // Another dialog stays, whichever of the two opened first: the topmost is the modal one.
      if (child.tagName === "SCRIPT" || keep.includes(child) || child.hasAttribute("data-dialog-layer")) continue;
      if (kept.has(child)) walk(child);
      else hidden.push(child);
    }
  };
  walk(document.body);
  for (const el of hidden) {
    const entry = hiddenBy.get(el) ?? { count: 0, before: el.getAttribute("aria-hidden") === "true" };
    entry.count += 1;
    hiddenBy.set(el, entry);
    el.setAttribute("aria-hidden", "true");
  }
  return () => {
    for (const el of hidden) {
      const entry = hiddenBy.get(el);
      if (!entry || --entry.count > 0) continue;
      hiddenBy.delete(el);
      if (!entry.before) el.removeAttribute("aria-hidden");
    }
  };
}

const CloseContext = createContext<() => void>(() => {});

/** Closes the dialog the caller is in (its own close buttons). */
export function useCloseDialog(): () => void {
  return useContext(CloseContext);
}

/** The dimmed backdrop behind a centred dialog box. */
const DIALOG_BACKDROP_CLASS = "fixed inset-0 z-50 bg-black/50";

/**
 * A dialog box centred in the window; `size` holds its width classes. No blurred shadow: the
 * view paints without a compositor, and a box's blurred shadow costs more to paint than the
 * whole window under the backdrop (up to a hundred milliseconds for a small blur on a large box).
 */
function centredDialogBoxClass(size: string): string {
  return `fixed top-1/2 left-1/2 z-50 grid ${size} -translate-x-1/2 -translate-y-1/2 gap-4 rounded-lg border bg-popover p-6 text-popover-foreground outline-none`;
}

export interface DialogLayerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The id of the element that names the dialog. */
  labelledBy: string;
  describedBy?: string;
  /** The box's classes: where it sits, its size and look. */
  className: string;
  backdropClassName?: string;
  /** What takes the focus when the dialog opens (else its first control, else the box). */
  initialFocus?: RefObject<HTMLElement | null>;
  /**
   * Stays in the page while closed, hidden from sight, the pointer, the keyboard and assistive
   * tools: opening it then builds and lays out nothing (a large dialog's first frame).
   */
  keepMounted?: boolean;
  children: ReactNode;
}

// A closed dialog kept in the page: not drawn and not hit, while keeping its layout.
const CLOSED_STYLE = { visibility: "hidden" } as const;
// A kept dialog's box while closed: hidden itself, and moved out of the window. Its content keeps
// being visible (out of sight, inert), so an opening changes no style its content inherits: making
// a large form visible again, or no longer inert, restyles every element of it (about 8 ms for
// the stack-up editor), and the opening frame does neither. The content's inert goes once it has
// painted; until then the box itself holds the focus and the presses, so a key typed or a press
// made in that frame neither reaches the page behind nor falls through to the backdrop.
const KEPT_CLOSED_STYLE = { visibility: "hidden", transform: "translateX(-400vw)" } as const;
const KEPT_CONTENT_STYLE = { display: "contents", visibility: "visible" } as const;

function Layer({
  open,
  onOpenChange,
  labelledBy,
  describedBy,
  className,
  backdropClassName,
  initialFocus,
  keepMounted,
  children,
}: DialogLayerProps) {
  const box = useRef<HTMLDivElement>(null);
  const backdrop = useRef<HTMLDivElement>(null);
  const close = useRef(() => onOpenChange(false));
  close.current = () => onOpenChange(false);
  // A kept dialog takes the keyboard and the pointer once its opening frame has painted.
  const [live, setLive] = useState(open && !keepMounted);
  if (!open && live) setLive(false);
  const takesInput = open && (live || !keepMounted);
  // Characters typed while the content is still inert, typed into its first field when it is not.
  const typedAhead = useRef("");
  useLayoutEffect(() => {
    if (!open || !keepMounted || live) return;
    return afterNextPaint(() => setLive(true));
  }, [open, keepMounted, live]);

  useLayoutEffect(() => {
    if (!open) return;
    return hideOthers([box.current, backdrop.current].filter((el): el is HTMLDivElement => el !== null));
  }, [open]);

  // Back to the control that opened the dialog, unless the focus has gone somewhere else.
  const returnTo = useRef<HTMLElement | null>(null);
  const giveFocusBack = () => {
    const before = returnTo.current;
    returnTo.current = null;
    const active = document.activeElement;
    const inside = active === document.body || active === null || box.current?.contains(active) || !active?.isConnected;
    if (before?.isConnected && inside) before.focus({ preventScroll: true });
  };
  const giveBack = useRef(giveFocusBack);
  giveBack.current = giveFocusBack;

  useLayoutEffect(() => {
    if (!open) {
      // A kept dialog has closed. Here, not in the cleanup: React puts the focus back where it was
      // before the commit (in the box, still in the page) after the cleanups have run.
      giveBack.current();
      return;
    }
    returnTo.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    typedAhead.current = "";
    if (keepMounted) box.current?.focus({ preventScroll: true });
    return () => {
      if (!keepMounted) giveBack.current();
    };
    // The focus to give back is read once, when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [open]);

  // The focus moves in once the box takes input (an inert control cannot take it).
  useLayoutEffect(() => {
    if (!takesInput) return;
    const target = initialFocus?.current ?? (box.current ? tabbableIn(box.current)[0] : undefined) ?? box.current;
    target?.focus({ preventScroll: true });
    const ahead = typedAhead.current;
    typedAhead.current = "";
    if (ahead && target && isTextField(target)) typeInto(target, ahead);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [takesInput]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (open && !takesInput && isTypedCharacter(event.nativeEvent)) {
      event.preventDefault();
      typedAhead.current += event.key;
      return;
    }
    if (event.key === "Escape") {
      // A dialog stacked on this one has had it first; this one stays.
      event.stopPropagation();
      event.preventDefault();
      onOpenChange(false);
      return;
    }
    if (event.key !== "Tab" || !box.current) return;
    event.stopPropagation();
    const controls = tabbableIn(box.current);
    if (controls.length === 0) {
      event.preventDefault();
      return;
    }
    const first = controls[0];
    const last = controls[controls.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === box.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <CloseContext.Provider value={() => close.current()}>
      <div
        ref={backdrop}
        data-dialog-layer=""
        className={backdropClassName ?? "fixed inset-0 z-40 bg-black/50"}
        style={open ? undefined : CLOSED_STYLE}
        inert={!open}
        onPointerDown={(event) => {
          if (event.button === 0 && event.target === event.currentTarget) onOpenChange(false);
        }}
      />
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        data-dialog-layer=""
        aria-labelledby={labelledBy}
        aria-describedby={describedBy}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        className={className}
        style={open ? undefined : keepMounted ? KEPT_CLOSED_STYLE : CLOSED_STYLE}
        inert={!open}
        aria-hidden={open ? undefined : true}
      >
        {keepMounted ? (
          <div style={KEPT_CONTENT_STYLE} inert={!takesInput}>
            {children}
          </div>
        ) : (
          children
        )}
      </div>
    </CloseContext.Provider>
  );
}

/** A modal dialog's layer; renders nothing while closed, unless it is kept mounted. */
export function DialogLayer(props: DialogLayerProps) {
  if ((!props.open && !props.keepMounted) || typeof document === "undefined") return null;
  return createPortal(<Layer {...props} />, document.body);
}

/** A dialog box centred in the window over the dimmed backdrop; `size` holds its width classes. */
export function CentredDialog({ size, ...props }: Omit<DialogLayerProps, "className" | "backdropClassName"> & { size: string }) {
  return <DialogLayer {...props} backdropClassName={DIALOG_BACKDROP_CLASS} className={centredDialogBoxClass(size)} />;
}
