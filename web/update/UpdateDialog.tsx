"use client";
// The update dialog: runs a check each time it opens and shows the release it found.
import { useCallback, useEffect, useId, useRef, useState } from "react";

import { isDesktopHost, openPath } from "@/shell/bridge";
import { DialogCornerClose } from "@/shell/DialogCornerClose";
import { APP_VERSION, EDITION } from "@/shell/edition";
import { CentredDialog } from "@/shell/ui/dialogLayer";

import type { UpdateCheckResult } from "./native";
import {
  downloadTarget,
  formatPackageSize,
  formatPublishedDate,
  runUpdateCheck,
  type UpdateCheckState,
} from "./updateCheck";

export interface UpdateDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

const { copy } = EDITION;

const outlineButton =
  "inline-flex h-8 items-center rounded-md border bg-background px-3 text-sm font-medium transition-colors " +
  "hover:bg-accent hover:text-accent-foreground disabled:pointer-events-none disabled:opacity-50";
const primaryButton =
  "inline-flex h-8 items-center rounded-md bg-primary px-3 text-sm font-medium text-primary-foreground " +
  "transition-colors hover:bg-primary/90";

function ReleaseDetails({ info }: { info: UpdateCheckResult }) {
  if (!info.updateAvailable) {
    return <p className="text-sm text-muted-foreground">{copy.updateLatest(info.latestVersion)}</p>;
  }
  const published = formatPublishedDate(info.publishedAt);
  const size = formatPackageSize(info.size);
  return (
    <div className="grid gap-3 text-sm">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium">{copy.updateAvailable}</span>
        <span className="inline-flex items-center rounded-md border bg-secondary px-2 py-0.5 font-mono text-xs font-medium text-secondary-foreground">
          {`v${info.latestVersion}`}
        </span>
        {info.upgradeRequired && (
          <span className="inline-flex items-center rounded-md border border-amber-500/50 bg-amber-500/15 px-2 py-0.5 text-xs font-medium text-amber-800 dark:text-amber-300">
            {copy.updateRequired}
          </span>
        )}
        {published !== "" && <span className="text-xs text-muted-foreground">{copy.updatePublished(published)}</span>}
      </div>
      {info.notes !== "" && (
        <div
          data-testid="update-notes"
          className="max-h-48 overflow-y-auto rounded-md border p-3 text-sm whitespace-pre-wrap"
        >
          {info.notes}
        </div>
      )}
      {info.filename !== null && (
        <p className="text-xs break-all text-muted-foreground">
          {copy.updatePackage}
          {info.filename}
          {size !== "" && `（${size}）`}
        </p>
      )}
      {info.sha256 !== null && <p className="text-xs break-all text-muted-foreground">{`SHA-256：${info.sha256}`}</p>}
    </div>
  );
}

export function UpdateDialog({ open, onOpenChange }: UpdateDialogProps) {
  const titleId = useId();
  const descriptionId = useId();
  const [state, setState] = useState<UpdateCheckState>({ phase: "idle" });
  // Each check carries the generation it started in; closing the dialog starts a new one, so
  // an answer that arrives after a close (or after the bar is gone) is dropped.
  const generation = useRef(0);

  const check = useCallback(async () => {
    const mine = ++generation.current;
    const result = await runUpdateCheck();
    if (generation.current === mine) setState(result);
  }, []);

  useEffect(() => {
    if (!open) return;
    void check();
    return () => {
      generation.current += 1;
      setState({ phase: "idle" });
    };
  }, [open, check]);

  const onRecheck = () => {
    setState({ phase: "checking" });
    void check();
  };

  const onDownload = async (info: UpdateCheckResult) => {
    const target = downloadTarget(info.downloadUrl);
    if (!isDesktopHost()) {
      window.open(target, "_blank", "noopener,noreferrer");
      return;
    }
    try {
      await openPath(target);
    } catch (error) {
      setState({ phase: "failed", message: copy.updateOpenFailed(error instanceof Error ? error.message : String(error)) });
    }
  };

  const busy = state.phase === "idle" || state.phase === "checking";

  return (
    <CentredDialog
      open={open}
      onOpenChange={onOpenChange}
      labelledBy={titleId}
      describedBy={descriptionId}
      size="w-[calc(100%-2rem)] sm:max-w-[480px]"
    >
      <div className="flex flex-col gap-2 text-left">
        <h2 id={titleId} className="text-lg leading-none font-semibold">{copy.updateTitle}</h2>
        <p id={descriptionId} className="text-sm text-muted-foreground">
          {copy.updateCurrent(APP_VERSION)}
        </p>
      </div>

      <div data-testid="update-body">
        {busy && <p className="text-sm text-muted-foreground">{copy.updateChecking}</p>}
        {state.phase === "failed" && <p className="text-sm text-muted-foreground">{state.message}</p>}
        {state.phase === "done" && <ReleaseDetails info={state.info} />}
      </div>

      <div className="flex items-center justify-between gap-2 border-t pt-4">
        <button type="button" className={outlineButton} disabled={busy} onClick={onRecheck}>
          {copy.updateRecheck}
        </button>
        <div className="flex items-center gap-2">
          {state.phase === "done" && state.info.updateAvailable && (
            <button type="button" className={primaryButton} onClick={() => void onDownload(state.info)}>
              {copy.updateDownload}
            </button>
          )}
          <button type="button" onClick={() => onOpenChange(false)} className={outlineButton}>{copy.close}</button>
        </div>
      </div>

      <DialogCornerClose />
    </CentredDialog>
  );
}
