"use client";
// The menu bar's own menus. A press on a title opens its menu in one synchronous commit, placed
// by CSS below the title (no measuring pass, no portal), so the menu is in the very next frame.
// Keyboard: Left and Right move between the titles (and between open menus), Down, Enter and
// Space open a menu, Up and Down move through its enabled items, Home and End jump, Enter and
// Space choose, Escape closes back to the title, Tab closes. While a menu is open, moving the
// pointer onto another title opens that one; a press outside closes.
import { memo, useCallback, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent } from "react";
import { flushSync } from "react-dom";

import type { MenuDefinition, MenuEntry } from "./menuModel";

const triggerClass =
  "flex h-6 items-center rounded-md px-2 text-[13px] leading-none text-foreground/90 outline-none select-none transition-colors hover:bg-accent hover:text-accent-foreground focus-visible:bg-accent data-popup-open:bg-accent data-popup-open:text-accent-foreground";
// No open or close transition: a menu shows whole in the frame after the press, as a native one.
// 8 px below the title, shifted 4 px towards the start.
const popupClass =
  "absolute top-[calc(100%+8px)] left-[-4px] z-50 w-[180px] rounded-md border bg-popover p-1 text-popover-foreground shadow-lg outline-none";
const itemClass =
  "flex min-h-7 cursor-default items-center rounded-sm px-1.5 py-1 text-xs leading-4 outline-none select-none focus:bg-accent focus:text-accent-foreground data-disabled:pointer-events-none data-disabled:opacity-50";

type Item = MenuEntry & { kind: "item" };

export interface MenuBarMenusProps {
  menus: readonly MenuDefinition[];
  /** Per menu, "1" or "0" for each entry in order, menus joined by "|". */
  enabled: string;
  onChoose: (entry: Item) => void;
  onNew?: () => void;
}

/** Where the focus goes in a menu that has just opened. */
type Focus = "menu" | "first" | "last";

function enabledItems(popup: HTMLElement | null): HTMLElement[] {
  if (!popup) return [];
  return Array.from(popup.querySelectorAll<HTMLElement>('[role="menuitem"]:not([aria-disabled="true"])'));
}

export const MenuBarMenus = memo(function MenuBarMenus({ menus, enabled, onChoose, onNew }: MenuBarMenusProps) {
  const [open, setOpen] = useState<number | null>(null);
  const openRef = useRef<number | null>(null);
  openRef.current = open;
  const bar = useRef<HTMLDivElement>(null);
  const popup = useRef<HTMLDivElement>(null);
  const triggers = useRef<Array<HTMLButtonElement | null>>([]);
  // The focus a menu opened just now asks for, applied once it is in the page.
  const pendingFocus = useRef<Focus | null>(null);
  // A title pressed by the pointer has opened or closed its menu already; the click that follows
  // the press must not toggle it back.
  const pressed = useRef(false);
  // Which title holds the bar's one tab stop.
  const [tabStop, setTabStop] = useState(0);

  const applyFocus = useCallback((focus: Focus) => {
    const items = enabledItems(popup.current);
    const target = focus === "menu" ? undefined : focus === "first" ? items[0] : items[items.length - 1];
    (target ?? popup.current)?.focus({ preventScroll: true });
  }, []);

  const show = useCallback(
    (index: number | null, focus: Focus = "menu") => {
      if (index !== null && index === openRef.current) {
        applyFocus(focus);
        return;
      }
      pendingFocus.current = index === null ? null : focus;
      flushSync(() => setOpen(index));
      if (index !== null) setTabStop(index);
    },
    [applyFocus],
  );

  const close = useCallback(
    (refocus: boolean) => {
      const was = openRef.current;
      show(null);
      if (refocus && was !== null) triggers.current[was]?.focus({ preventScroll: true });
    },
    [show],
  );

  useLayoutEffect(() => {
    if (open === null) return;
    const focus = pendingFocus.current;
    pendingFocus.current = null;
    if (focus) applyFocus(focus);
    const onOutside = (event: globalThis.PointerEvent) => {
      if (!bar.current?.contains(event.target as Node)) close(false);
    };
    // Escape reaches the menu even when the focus has left it (a press that focused nothing).
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key === "Escape" && !event.defaultPrevented) {
        event.preventDefault();
        close(true);
      }
    };
    document.addEventListener("pointerdown", onOutside, true);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onOutside, true);
      document.removeEventListener("keydown", onKey);
    };
  }, [open, close, applyFocus]);

  const moveTitle = (from: number, step: number, keepOpen: boolean) => {
    const next = (from + step + menus.length) % menus.length;
    setTabStop(next);
    if (keepOpen) show(next, "first");
    else triggers.current[next]?.focus();
  };

  const onTriggerPointerDown = (index: number) => (event: PointerEvent<HTMLButtonElement>) => {
    if (event.button !== 0 || event.ctrlKey) return;
    pressed.current = true;
    // A second press on the open menu's title closes it, as a native menu bar does.
    show(openRef.current === index ? null : index);
  };

  const onTriggerClick = (index: number) => () => {
    if (pressed.current) {
      pressed.current = false;
      return;
    }
    // Enter, Space, or a click without a press (assistive tools).
    show(openRef.current === index ? null : index, "first");
  };

  const onTriggerKeyDown = (index: number) => (event: KeyboardEvent<HTMLButtonElement>) => {
    pressed.current = false;
    switch (event.key) {
      case "ArrowRight":
      case "ArrowLeft":
        event.preventDefault();
        moveTitle(index, event.key === "ArrowRight" ? 1 : -1, openRef.current !== null);
        return;
      case "ArrowDown":
      case "ArrowUp":
        event.preventDefault();
        show(index, event.key === "ArrowDown" ? "first" : "last");
        return;
    }
  };

  const choose = (entry: Item, disabled: boolean) => {
    if (disabled) return;
    close(true);
    if (entry.action.kind === "clear") onNew?.();
    else onChoose(entry);
  };

  const onPopupKeyDown = (index: number) => (event: KeyboardEvent<HTMLDivElement>) => {
    const items = enabledItems(popup.current);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const focusAt = (i: number) => items[(i + items.length) % items.length]?.focus({ preventScroll: true });
    switch (event.key) {
      case "ArrowDown":
        focusAt(at < 0 ? 0 : at + 1);
        break;
      case "ArrowUp":
        focusAt(at < 0 ? items.length - 1 : at - 1);
        break;
      case "Home":
        focusAt(0);
        break;
      case "End":
        focusAt(items.length - 1);
        break;
      case "ArrowRight":
      case "ArrowLeft":
        moveTitle(index, event.key === "ArrowRight" ? 1 : -1, true);
        break;
      case "Escape":
        close(true);
        break;
      case "Tab":
        close(false);
        return; // the focus moves on as Tab moves it
      case "Enter":
      case " ": {
        const target = event.target as HTMLElement;
        if (target.getAttribute("role") !== "menuitem") return;
        event.preventDefault();
        target.click();
        return;
      }
      default:
        return;
    }
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div ref={bar} role="menubar" className="ml-1 flex items-center gap-0.5">
      {menus.map((menu, menuIndex) => {
        const flags = enabled.split("|")[menuIndex] ?? "";
        const isOpen = open === menuIndex;
        const triggerId = `menubar-${menuIndex}`;
        return (
          <div key={menu.title} className="relative">
            <button
              ref={(el) => {
                triggers.current[menuIndex] = el;
              }}
              id={triggerId}
              type="button"
              role="menuitem"
              aria-haspopup="menu"
              aria-expanded={isOpen}
              tabIndex={tabStop === menuIndex ? 0 : -1}
              data-popup-open={isOpen ? "" : undefined}
              className={triggerClass}
              onPointerDown={onTriggerPointerDown(menuIndex)}
              // The open menu keeps the focus the press gave it; the title does not take it back.
              onMouseDown={(event) => event.button === 0 && event.preventDefault()}
              onPointerEnter={() => {
                if (openRef.current !== null && openRef.current !== menuIndex) show(menuIndex);
              }}
              onClick={onTriggerClick(menuIndex)}
              onKeyDown={onTriggerKeyDown(menuIndex)}
            >
              {menu.title}
            </button>
            {isOpen && (
              <div
                ref={popup}
                role="menu"
                aria-labelledby={triggerId}
                tabIndex={-1}
                className={popupClass}
                onKeyDown={onPopupKeyDown(menuIndex)}
              >
                {menu.entries.map((entry, index) => {
                  if (entry.kind === "separator") {
                    return <div key={`separator-${index}`} role="separator" className="-mx-1 my-1 h-px bg-border" />;
                  }
                  const disabled = flags[index] !== "1";
                  return (
                    <div
                      key={entry.label}
                      role="menuitem"
                      tabIndex={-1}
                      aria-disabled={disabled ? "true" : undefined}
                      data-disabled={disabled ? "" : undefined}
                      className={itemClass}
                      onPointerMove={(event) => {
                        if (!disabled && document.activeElement !== event.currentTarget) event.currentTarget.focus({ preventScroll: true });
                      }}
                      onPointerLeave={(event) => {
                        if (document.activeElement === event.currentTarget) popup.current?.focus({ preventScroll: true });
                      }}
                      onClick={() => choose(entry, disabled)}
                    >
                      {entry.label}
                    </div>
                  );
                })}
              </div>
            )}
          </div>
        );
      })}
    </div>
  );
});
