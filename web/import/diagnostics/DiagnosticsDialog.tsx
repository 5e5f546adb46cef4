"use client";
// The import diagnostics of the current board: counts, source facts and one card per issue,
// with the JSON export.

import { useId } from "react";

import { CentredDialog } from "@/shell/ui/dialogLayer";

import type { DiagnosticsDialogData } from "./dialogData";

export interface DiagnosticsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  data: DiagnosticsDialogData | null;
  onExport: () => void;
}

export function describeDiagnostics(data: DiagnosticsDialogData | null): string {
  if (!data) return "No diagnostics loaded.";
  const info = data.issues.filter((i) => i.level === "info").length;
  return `${data.total} issue(s): ${info} info, ${data.warningCount} warning(s), ${data.errorCount} error(s)`;
}

const CARD_TINT = {
  error: "border-red-500/40 bg-red-500/10",
  warning: "border-amber-500/40 bg-amber-500/10",
  info: "border-blue-500/40 bg-blue-500/10",
} as const;

const badge = "inline-flex items-center rounded border border-current/30 px-1.5 py-0.5 font-mono text-[10px] leading-none";
const button =
  "inline-flex h-8 items-center rounded-md border px-3 text-sm font-medium transition-colors hover:bg-accent hover:text-accent-foreground";

export function DiagnosticsDialog({ open, onOpenChange, data, onExport }: DiagnosticsDialogProps) {
  const titleId = useId();
  const descriptionId = useId();
  return (
    <CentredDialog
      open={open}
      onOpenChange={onOpenChange}
      labelledBy={titleId}
      describedBy={descriptionId}
      size="w-[max(50vw,900px)] max-w-[calc(100vw-2rem)]"
    >
      <div className="flex flex-col gap-1.5">
        <h2 id={titleId} className="text-lg leading-none font-semibold">{data?.title ?? "Diagnostics"}</h2>
        <p id={descriptionId} className="text-sm text-muted-foreground">{describeDiagnostics(data)}</p>
      </div>
      {data && data.metadata.length > 0 && (
        <dl aria-label="Diagnostics facts" className="grid grid-cols-2 gap-x-6 gap-y-1 text-xs">
          {data.metadata.map((row) => (
            <div key={row.label} className="flex min-w-0 gap-1.5">
              <dt className="shrink-0 text-muted-foreground">{`${row.label}:`}</dt>
              <dd className="truncate" title={row.value}>
                {row.value}
              </dd>
            </div>
          ))}
        </dl>
      )}
      <div role="list" aria-label="Diagnostics issues" className="max-h-[55vh] space-y-2 overflow-y-auto pr-1">
        {!data || data.issues.length === 0 ? (
          <p className="text-sm text-muted-foreground">No diagnostics issues.</p>
        ) : (
          data.issues.map((issue, i) => (
            <div key={i} role="listitem" className={`rounded-md border p-2.5 text-sm ${CARD_TINT[issue.level] ?? CARD_TINT.info}`}>
              <div className="mb-1 flex flex-wrap items-center gap-1.5">
                <span className={badge}>{issue.source}</span>
                <span className={badge}>{issue.level.toUpperCase()}</span>
                <span className={badge}>{issue.code}</span>
                {issue.location && <span className="font-mono text-[11px] text-muted-foreground">{issue.location}</span>}
              </div>
              <p className="break-words">{issue.message}</p>
            </div>
          ))
        )}
      </div>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={() => onOpenChange(false)} className={button}>Close</button>
        <button type="button" className={`${button} bg-primary text-primary-foreground hover:bg-primary/90`} onClick={onExport}>
          Export JSON
        </button>
      </div>
    </CentredDialog>
  );
}
