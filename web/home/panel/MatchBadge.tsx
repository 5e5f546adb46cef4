"use client";
// The part's library match state, at the right of the panel's header.
import type { PartDefinition } from "@/project/types";
import { cn } from "@/shell/cn";

const BADGES: Record<string, { text: string; className: string }> = {
  matched: { text: "Matched", className: "bg-emerald-500/15 text-emerald-600 dark:text-emerald-400" },
  partial: { text: "Partial", className: "bg-amber-500/15 text-amber-600 dark:text-amber-400" },
  manual: { text: "Manual", className: "bg-sky-500/15 text-sky-600 dark:text-sky-400" },
};
const UNMATCHED = { text: "Unmatched", className: "bg-neutral-500/15 text-[var(--muted-foreground)]" };

export function MatchBadge({ part }: { part: PartDefinition | null }) {
  const status = part?.match?.status ?? "unmatched";
  const badge = Object.hasOwn(BADGES, status) ? BADGES[status] : UNMATCHED;
  return (
    <span data-testid="match-badge" className={cn("shrink-0 rounded px-1.5 py-0.5 text-[10px] font-semibold", badge.className)}>
      {badge.text}
    </span>
  );
}
