"use client";
import { Tooltip } from "@base-ui/react/tooltip";
import { ExternalLink, User } from "lucide-react";
import { useId, useMemo, type MouseEvent } from "react";

import { isDesktopHost, openPath } from "./bridge";
import { APP_VERSION, EDITION } from "./edition";
import { BarTooltip } from "./WindowControls";
import { DialogCornerClose } from "./DialogCornerClose";
import { CentredDialog } from "./ui/dialogLayer";
import { toast } from "./toast";

export interface AboutDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  openUpdateDialog: () => void;
  /** Stays in the page, hidden and inert, while closed (see DialogLayer). */
  keepMounted?: boolean;
}

const { copy } = EDITION;

const onWebsiteClick = (event: MouseEvent) => {
  // Inside the desktop host the address goes to the system's browser; a plain browser follows
  // the link itself.
  if (!isDesktopHost()) return;
  event.preventDefault();
  openPath(EDITION.websiteUrl).catch((error) => {
    console.error("Open company website failed:", error);
    toast.error("无法打开官网");
  });
};

export function AboutDialog({ open, onOpenChange, openUpdateDialog, keepMounted }: AboutDialogProps) {
  const titleId = useId();
  const descriptionId = useId();
  // Built again only when its handlers change: a kept dialog's opening renders the layer alone.
  const content = useMemo(
    () => (
      <>
        <div className="flex flex-col gap-2 text-left">
          <h2 id={titleId} className="flex items-center gap-2 text-lg leading-none font-semibold">
            <img src="/logo.svg" alt={`${EDITION.productName} logo`} className="size-[1em] dark:invert" />
            {`About ${EDITION.productName}`}
          </h2>
          <p id={descriptionId} className="text-sm text-muted-foreground">{copy.aboutBody}</p>
        </div>

        <div className="grid gap-3 text-sm">
          <div className="flex items-center gap-2">
            <span className="text-muted-foreground">{copy.version}</span>
            <span className="inline-flex items-center rounded-md border bg-secondary px-2 py-0.5 font-mono text-xs font-medium text-secondary-foreground">
              {`v${APP_VERSION}`}
            </span>
            <button
              type="button"
              onClick={() => {
                onOpenChange(false);
                openUpdateDialog();
              }}
              className="ml-auto inline-flex h-7 items-center rounded-md border bg-background px-2.5 text-xs font-medium transition-colors hover:bg-accent hover:text-accent-foreground"
            >
              {copy.checkUpdates}
            </button>
          </div>
          <div className="flex items-center gap-2 text-muted-foreground">
            <User className="size-4" aria-hidden />
            <span>{EDITION.companyName}</span>
            <Tooltip.Root>
              <Tooltip.Trigger
                render={
                  <a
                    href={EDITION.websiteUrl}
                    target="_blank"
                    rel="noopener noreferrer"
                    aria-label={copy.visitWebsite}
                    onClick={onWebsiteClick}
                    className="inline-flex size-6 items-center justify-center rounded-md transition-colors hover:bg-accent hover:text-accent-foreground"
                  />
                }
              >
                <ExternalLink className="size-4" aria-hidden />
              </Tooltip.Trigger>
              <BarTooltip>{copy.visitWebsite}</BarTooltip>
            </Tooltip.Root>
          </div>
        </div>

        <div className="flex items-center justify-between border-t pt-4">
          <span className="text-xs text-muted-foreground">{EDITION.companyName}</span>
          <button type="button" onClick={() => onOpenChange(false)} className="inline-flex h-8 items-center rounded-md bg-primary px-3 text-sm font-medium text-primary-foreground transition-colors hover:bg-primary/90">
            {copy.close}
          </button>
        </div>

        <DialogCornerClose />
      </>
    ),
    [titleId, descriptionId, onOpenChange, openUpdateDialog],
  );

  return (
    <CentredDialog
      open={open}
      onOpenChange={onOpenChange}
      labelledBy={titleId}
      describedBy={descriptionId}
      keepMounted={keepMounted}
      size="w-[calc(100%-2rem)] sm:max-w-[425px]"
    >
      {content}
    </CentredDialog>
  );
}
