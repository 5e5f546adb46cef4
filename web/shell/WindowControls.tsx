"use client";
// The frameless window's title-bar behaviour: the drag region in the middle of the menu bar and the
// minimise, maximise-or-restore and close buttons at its right end. Rendered only inside the
// desktop host.
import { Tooltip } from "@base-ui/react/tooltip";
import { useCallback, useEffect, useState, type MouseEvent, type ReactNode } from "react";

import { isDesktopHost } from "./bridge";
import { cn } from "./cn";
import {
  closeWindow,
  isWindowMaximized,
  listenWindowResized,
  minimizeWindow,
  startDraggingWindow,
  toggleMaximizeWindow,
} from "./hostWindow";

export interface WindowMaximizedState {
  maximized: boolean;
  /** Toggles maximise, then asks the host for the new state. */
  toggleMaximized: () => Promise<void>;
}

/**
 * The window's maximised flag: false at mount, then the host's answer, asked again after every
 * resize event so changes made by the window manager reach the middle button too.
 */
export function useWindowMaximized(): WindowMaximizedState {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (!isDesktopHost()) return;
    let mounted = true;
    let stopListening: (() => Promise<void>) | undefined;
    const refresh = () =>
      isWindowMaximized().then(
        (value) => mounted && setMaximized(value),
        () => {}, // the flag keeps its last value
      );
    void refresh();
    listenWindowResized(() => void refresh()).then(
      (stop) => {
        // The bar may have gone while the host was answering: end the listening at once.
        if (mounted) stopListening = stop;
        else stop().catch(() => {});
      },
      () => {},
    );
    return () => {
      mounted = false;
      stopListening?.().catch(() => {});
    };
  }, []);

  const toggleMaximized = useCallback(async () => {
    try {
      await toggleMaximizeWindow();
      setMaximized(await isWindowMaximized());
    } catch (error) {
      console.error("Window maximize/restore failed:", error);
    }
  }, []);

  return { maximized, toggleMaximized };
}

export function WindowDragRegion({ onToggleMaximized }: { onToggleMaximized: () => void }) {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    startDraggingWindow().catch((error) => console.error("Window drag failed:", error));
  };
  return (
    <div
      data-testid="window-drag-region"
      className="h-full min-w-0 flex-1 cursor-default self-stretch"
      onMouseDown={onMouseDown}
      onDoubleClick={onToggleMaximized}
    />
  );
}

function TitleBarButton({
  label,
  onClick,
  className,
  children,
}: {
  label: string;
  onClick: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger
        render={
          <button
            type="button"
            aria-label={label}
            onClick={onClick}
            className={cn(
              "inline-flex size-7 items-center justify-center rounded-md text-muted-foreground transition-colors hover:bg-accent hover:text-accent-foreground focus-visible:outline-2",
              className,
            )}
          />
        }
      >
        {children}
      </Tooltip.Trigger>
      <BarTooltip>{label}</BarTooltip>
    </Tooltip.Root>
  );
}

/** The small tooltip used by the buttons at the bar's right end. */
export function BarTooltip({ children }: { children: ReactNode }) {
  return (
    <Tooltip.Portal>
      <Tooltip.Positioner sideOffset={6} className="z-50">
        <Tooltip.Popup className="rounded-md border bg-popover px-2 py-1 text-xs text-popover-foreground shadow-md">
          {children}
        </Tooltip.Popup>
      </Tooltip.Positioner>
    </Tooltip.Portal>
  );
}

const iconProps = { width: 16, height: 16, viewBox: "0 0 16 16", fill: "none", stroke: "currentColor", "aria-hidden": true } as const;

const MinimizeIcon = () => (
  <svg {...iconProps}>
    <line x1="3" y1="8" x2="13" y2="8" strokeWidth="1.4" strokeLinecap="round" />
  </svg>
);
const MaximizeIcon = () => (
  <svg {...iconProps}>
    <rect x="3" y="3" width="10" height="10" rx="0.6" strokeWidth="1.2" />
  </svg>
);
const RestoreIcon = () => (
  <svg {...iconProps}>
    <rect x="5" y="3" width="8" height="8" rx="0.6" strokeWidth="1.2" />
    <path d="M3 5.8V13h7.2" strokeWidth="1.2" strokeLinecap="round" />
    <path d="M5 5H3.8C3.35 5 3 5.35 3 5.8" strokeWidth="1.2" strokeLinecap="round" />
  </svg>
);
const CloseIcon = () => (
  <svg {...iconProps}>
    <path d="M4 4L12 12M12 4L4 12" strokeWidth="1.4" strokeLinecap="round" />
  </svg>
);

export function WindowButtons({ maximized, toggleMaximized }: WindowMaximizedState) {
  return (
    <>
      <TitleBarButton
        label="Minimize"
        onClick={() => void minimizeWindow().catch((error) => console.error("Window minimize failed:", error))}
      >
        <MinimizeIcon />
      </TitleBarButton>
      <TitleBarButton label={maximized ? "Restore" : "Maximize"} onClick={() => void toggleMaximized()}>
        {maximized ? <RestoreIcon /> : <MaximizeIcon />}
      </TitleBarButton>
      <TitleBarButton
        label="Close"
        className="hover:bg-destructive hover:text-white"
        onClick={() => void closeWindow().catch((error) => console.error("Window close failed:", error))}
      >
        <CloseIcon />
      </TitleBarButton>
    </>
  );
}
