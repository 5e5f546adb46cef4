"use client";
// The frame's parts from the features above the shell: the menu bar's built-in exports, the
// update check and its dialog, and the status line, handed to every page's frame from the root.
import type { ReactNode } from "react";

import { useBuiltInMenuActions } from "@/export/builtInMenuActions";
import { StatusBar } from "@/home/StatusBar";
import { FramePartsProvider, type FrameParts } from "@/shell/frameParts";
import { lazyDialog } from "@/shell/lazyDialog";
import { scheduleBackgroundUpdateCheck } from "@/update/backgroundUpdateCheck";

const UpdateDialog = lazyDialog(() => import("@/update/UpdateDialog").then((m) => m.UpdateDialog));

export const FRAME_PARTS: FrameParts = {
  useBuiltInActions: useBuiltInMenuActions,
  scheduleUpdateCheck: scheduleBackgroundUpdateCheck,
  UpdateDialog,
  StatusBar,
};

export function AppFrameParts({ children }: { children: ReactNode }) {
  return <FramePartsProvider parts={FRAME_PARTS}>{children}</FramePartsProvider>;
}
