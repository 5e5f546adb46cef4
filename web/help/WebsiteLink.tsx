"use client";
import type { MouseEvent, ReactNode } from "react";

import { isDesktopHost, openPath } from "@/shell/bridge";
import { toast } from "@/shell/toast";

/**
 * A link to a web address outside the application. The desktop host refuses to navigate away
 * from the application's pages, so there the address goes to the system's browser; a plain
 * browser follows the link itself.
 */
export function WebsiteLink({ href, children }: { href: string; children: ReactNode }) {
  const onClick = (event: MouseEvent) => {
    if (!isDesktopHost()) return;
    event.preventDefault();
    openPath(href).catch((error) => {
      console.error("Open company website failed:", error);
      toast.error("无法打开官网");
    });
  };
  return (
    <a href={href} target="_blank" rel="noopener noreferrer" onClick={onClick}>
      {children}
    </a>
  );
}
