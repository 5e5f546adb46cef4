"use client";
// The frame's parts from the features above the shell: the menu bar's built-in exports and the
// status line, handed to every page's frame from the root.
import type { ReactNode } from "react";

import { useBuiltInMenuActions } from "@/export/builtInMenuActions";
import { StatusBar } from "@/home/StatusBar";
import { FramePartsProvider, type FrameParts } from "@/shell/frameParts";

export const FRAME_PARTS: FrameParts = { useBuiltInActions: useBuiltInMenuActions, StatusBar };

export function AppFrameParts({ children }: { children: ReactNode }) {
  return <FramePartsProvider parts={FRAME_PARTS}>{children}</FramePartsProvider>;
}
