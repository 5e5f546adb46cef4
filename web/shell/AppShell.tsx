"use client";
// The frame of every page: the menu bar, the page's own content, the status bar.
import { clsx } from "clsx";
import { useEffect, type ReactNode } from "react";

import { AppMenubar, type AppMenubarProps } from "./AppMenubar";
import { FrameStatusBar } from "./frameParts";
import { keepKeysTypedBeforePress } from "./keysTypedBeforePress";

export interface AppShellProps {
  menubarProps?: AppMenubarProps;
  /** Extra classes of the main area; the page decides with them whether its content scrolls. */
  contentClassName?: string;
  /** Extra classes of the frame's root. Both add to the frame's own classes and override none. */
  rootClassName?: string;
  children?: ReactNode;
}

// Joined, not merged: the first Tailwind merge of a page builds its whole class table (12 ms in
// Node, more in a page's cold engine), which here would come before the menu bar has hydrated.
export function AppShell({ menubarProps, contentClassName, rootClassName, children }: AppShellProps) {
  useEffect(() => keepKeysTypedBeforePress(), []);
  return (
    <div className={clsx("h-dvh overflow-hidden flex flex-col bg-background", rootClassName)}>
      <AppMenubar {...menubarProps} />
      <main className={clsx("flex-1 min-h-0", contentClassName)}>{children}</main>
      <FrameStatusBar />
    </div>
  );
}
