"use client";
import { Tooltip } from "@base-ui/react/tooltip";
import type { ReactNode } from "react";

/** The tooltip group: tooltips open at once unless a delay is given. */
export function TooltipProvider({ delay = 0, children }: { delay?: number; children?: ReactNode }) {
  return <Tooltip.Provider delay={delay}>{children}</Tooltip.Provider>;
}
