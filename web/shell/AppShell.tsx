"use client";
// Placeholder frame until the menu bar lands: the page's content in a full-height column.
import type { ReactNode } from "react";

import { AppMenubar, type AppMenubarProps } from "./AppMenubar";
import { StatusBar } from "@/workspace/StatusBar";

export interface AppShellProps {
  menubarProps?: AppMenubarProps;
  contentClassName?: string;
  children?: ReactNode;
}

export function AppShell({ menubarProps, contentClassName, children }: AppShellProps) {
  return (
    <div className="flex h-screen flex-col">
      <AppMenubar {...(menubarProps ?? {})} />
      <main className={`min-h-0 flex-1 ${contentClassName ?? ""}`}>{children}</main>
      <StatusBar />
    </div>
  );
}
