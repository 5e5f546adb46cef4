"use client";
// The menu bar across the top of every page, which is also the frameless window's title bar: the
// logo, the four menus, the drag region, the theme switch and the window buttons.
import { usePathname, useRouter } from "next/navigation";
import { memo, useCallback, useEffect, useRef, useState, type MutableRefObject } from "react";

import { isDesktopHost } from "./bridge";
import { EDITION } from "./edition";
import { useFrameParts } from "./frameParts";
import { lazyDialog } from "./lazyDialog";
import { addMenuLog } from "./menuLogger";
import { MenuBarMenus } from "./MenuBarMenus";
import { handlerFor, isItemEnabled, MENUS, runMenuAction, type MenuContext, type MenuEntry } from "./menuModel";
import { ThemeToggle } from "./ThemeToggle";
import { useIsDesktop } from "./bridge";
import { useWindowMaximized, WindowButtons, WindowDragRegion } from "./WindowControls";

export type { AppMenubarProps } from "./menuModel";
import type { AppMenubarProps } from "./menuModel";

// Kept in the page while closed: an opening then only shows it (no mount, no logo load).
const AboutDialog = lazyDialog(() => import("./AboutDialog").then((m) => m.AboutDialog), { mountClosed: true });

/**
 * The About dialog with its open flag of its own: opening it renders the dialog alone, not the
 * menu bar around it (its theme switch, window buttons and built-in actions).
 */
const AboutSlot = memo(function AboutSlot({
  opener,
  openUpdateDialog,
}: {
  /** Set to the function that opens the dialog (the Help menu's item calls it). */
  opener: MutableRefObject<() => void>;
  openUpdateDialog: () => void;
}) {
  const [open, setOpen] = useState(false);
  useEffect(() => {
    opener.current = () => setOpen(true);
  }, [opener]);
  return <AboutDialog open={open} onOpenChange={setOpen} openUpdateDialog={openUpdateDialog} keepMounted />;
});

export function AppMenubar(props: AppMenubarProps) {
  const router = useRouter();
  const pathname = usePathname() ?? "/";
  const isDesktop = useIsDesktop();
  const openAbout = useRef<() => void>(() => {});
  const [updateOpen, setUpdateOpen] = useState(false);
  const windowState = useWindowMaximized();
  const { useBuiltInActions, scheduleUpdateCheck, UpdateDialog } = useFrameParts();
  const builtIns = useBuiltInActions(addMenuLog);

  useEffect(() => {
    if (!isDesktopHost()) return;
    return scheduleUpdateCheck(() => setUpdateOpen(true));
  }, [scheduleUpdateCheck]);

  const openUpdateDialog = useCallback(() => setUpdateOpen(true), []);
  const ctx: MenuContext = { pathname, props, builtIns };

  const onChoose = (entry: MenuEntry & { kind: "item" }) => {
    const { action } = entry;
    switch (action.kind) {
      case "goTo":
        router.push(action.route);
        return;
      case "clear":
        return; // bound directly as the item's click handler
      case "updateDialog":
        setUpdateOpen(true);
        return;
      case "aboutDialog":
        openAbout.current();
        return;
      case "run":
        void runMenuAction(
          action.consoleName,
          handlerFor(action, ctx),
          entry.rule === "handlerOrAway" ? () => router.push("/") : undefined,
        );
        return;
    }
  };
  // The menus re-render only when an item's enabled state or Clear's handler changes: a page
  // renders its frame on every change of its own (a selection, a keystroke in a field), and the
  // menus' own tree is the largest part of it. A choice runs with the props of the last render.
  const choose = useRef(onChoose);
  choose.current = onChoose;
  const chooseLatest = useCallback((entry: MenuEntry & { kind: "item" }) => choose.current(entry), []);
  const enabled = MENUS.map((menu) => menu.entries.map((e) => (e.kind === "item" && isItemEnabled(e, ctx) ? "1" : "0")).join("")).join("|");

  return (
    <header className="flex h-8 shrink-0 items-center gap-1 border-t border-b border-t-black bg-background pl-2 select-none">
      <img src="/logo.svg" alt={`${EDITION.productName} logo`} width={20} height={20} className="size-5 shrink-0 dark:invert" />
      <MenuBarMenus menus={MENUS} enabled={enabled} onChoose={chooseLatest} onNew={props.onNew} />
      {isDesktop ? <WindowDragRegion onToggleMaximized={() => void windowState.toggleMaximized()} /> : <div className="flex-1" />}
      <div className="flex shrink-0 items-center gap-0.5 pr-1">
        <ThemeToggle />
        {isDesktop && <WindowButtons {...windowState} />}
      </div>
      <AboutSlot opener={openAbout} openUpdateDialog={openUpdateDialog} />
      <UpdateDialog open={updateOpen} onOpenChange={setUpdateOpen} />
    </header>
  );
}
