"use client";
// The frame of every page: the menu bar, the page's own content, the status bar.
import type { ReactNode } from "react";

import { StatusBar } from "@/workspace/StatusBar";

import { AppMenubar, type AppMenubarProps } from "./AppMenubar";
import { cn } from "./cn";

export interface AppShellProps {
  menubarProps?: AppMenubarProps;
  /** Extra classes of the main area; the page decides with them whether its content scrolls. */
  contentClassName?: string;
  rootClassName?: string;
  children?: ReactNode;
}

export function AppShell({ menubarProps, contentClassName, rootClassName, children }: AppShellProps) {
  return (
    <div className={cn("h-dvh overflow-hidden flex flex-col bg-background", rootClassName)}>
      <AppMenubar {...menubarProps} />
      <main className={cn("flex-1 min-h-0", contentClassName)}>{children}</main>
      <StatusBar />
    </div>
  );
}
