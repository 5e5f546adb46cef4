"use client";
// What the frame of every page shows but does not own: the menu bar's built-in actions on the
// stored project, the update check and its dialog, and the status line. They come from the
// project, the exports and the update feature, which sit above the shell, so the root hands
// them in here instead of the shell importing them.
import { createContext, useContext, type ComponentType, type ReactNode } from "react";

import type { AddLog } from "./menuLogger";
import type { BuiltInActions } from "./menuModel";

export interface FrameParts {
  /** The menu bar's own actions, which run while a page passes no handler; a hook. */
  useBuiltInActions: (addLog: AddLog) => BuiltInActions;
  /** Starts the background update check inside the desktop host; returns its cancel. */
  scheduleUpdateCheck: (openUpdateDialog: () => void) => () => void;
  /** The dialog of Check for Updates. */
  UpdateDialog: ComponentType<{ open: boolean; onOpenChange: (open: boolean) => void }>;
  /** The status line at the bottom of every page. */
  StatusBar: ComponentType;
}

const NO_PARTS: FrameParts = {
  useBuiltInActions: () => ({}),
  scheduleUpdateCheck: () => () => {},
  UpdateDialog: () => null,
  StatusBar: () => null,
};

const FramePartsContext = createContext<FrameParts | null>(null);

// A frame drawn outside the provider, as a component test draws a page, takes these.
let standaloneParts: FrameParts = NO_PARTS;

/** The parts of a frame drawn outside `FramePartsProvider`: a test setup installs the real ones. */
export function setStandaloneFrameParts(parts: FrameParts): void {
  standaloneParts = parts;
}

/** The parts must stay the same object for the tree's life: the menu bar calls its hook. */
export function FramePartsProvider({ parts, children }: { parts: FrameParts; children?: ReactNode }) {
  return <FramePartsContext.Provider value={parts}>{children}</FramePartsContext.Provider>;
}

export function useFrameParts(): FrameParts {
  return useContext(FramePartsContext) ?? standaloneParts;
}

/** The installed status line, for frames that lay out the page themselves. */
export function FrameStatusBar() {
  const { StatusBar } = useFrameParts();
  return <StatusBar />;
}
