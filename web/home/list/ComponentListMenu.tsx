"use client";
// The row menu of the component list: a fixed panel at the pointer, closed by a press outside
// it, by Escape, or by any of its items.
import { useEffect, useRef } from "react";

export interface ComponentListMenuState {
  x: number;
  y: number;
  targetKeys: string[];
}

export interface ComponentListMenuActions {
  onSelectSamePartNumber: () => void;
  onActivate?: () => void;
  onDeactivate?: () => void;
  onHide: () => void;
  onHideOthers: () => void;
}

const itemClass =
  "flex w-full items-center rounded-sm px-2 py-1.5 text-left text-xs hover:bg-[var(--accent)] hover:text-[var(--accent-foreground)] disabled:pointer-events-none disabled:opacity-50";

export function ComponentListMenu({
  menu,
  actions,
  onClose,
}: {
  menu: ComponentListMenuState;
  actions: ComponentListMenuActions;
  onClose: () => void;
}) {
  const panel = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPointerDown = (e: PointerEvent) => {
      if (!panel.current?.contains(e.target as Node)) onClose();
    };
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("pointerdown", onPointerDown, true);
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("pointerdown", onPointerDown, true);
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [onClose]);

  const hasTargets = menu.targetKeys.length > 0;
  const item = (label: string, action: (() => void) | undefined) => (
    <button
      type="button"
      role="menuitem"
      className={itemClass}
      disabled={!hasTargets || !action}
      onClick={() => {
        action?.();
        onClose();
      }}
    >
      {label}
    </button>
  );
  return (
    <div
      ref={panel}
      role="menu"
      aria-label="Component actions"
      style={{ left: menu.x, top: menu.y }}
      className="fixed z-50 min-w-[180px] rounded-md border border-[var(--border)] bg-[var(--popover)] p-1 text-[var(--popover-foreground)] shadow-lg"
    >
      {item("Select Same PN", actions.onSelectSamePartNumber)}
      {item("Activate Selected", actions.onActivate)}
      {item("Deactivate Selected", actions.onDeactivate)}
      <div role="separator" className="-mx-1 my-1 h-px bg-[var(--border)]" />
      {item("Hide", actions.onHide)}
      {item("Hide others", actions.onHideOthers)}
    </div>
  );
}
