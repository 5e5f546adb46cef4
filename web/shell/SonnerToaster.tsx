"use client";
// sonner's Toaster with the application's look; ./Toaster loads it with the first toast.
import { CircleCheck, Info, LoaderCircle, OctagonX, TriangleAlert } from "lucide-react";
import { useTheme } from "next-themes";
import { useEffect, type CSSProperties } from "react";
import { Toaster as Sonner, type ToasterProps } from "sonner";

import { toastHostMounted } from "./toast";

/** From the window's edges, in CSS pixels. */
export const TOAST_OFFSET = { bottom: 160, right: 16 } as const;

export default function SonnerToaster(props: ToasterProps) {
  const { theme = "system" } = useTheme();
  // Runs after sonner's own effect has subscribed it, so the waiting toasts are not lost.
  useEffect(toastHostMounted, []);
  return (
    <Sonner
      theme={theme as ToasterProps["theme"]}
      className="toaster group"
      // Above the corner controls of the board views (the 2D view's zoom buttons, the 3D view's
      // export box) and the status bar under them, which toasts at the very corner covered.
      position="bottom-right"
      offset={TOAST_OFFSET}
      icons={{
        success: <CircleCheck className="size-4" />,
        info: <Info className="size-4" />,
        warning: <TriangleAlert className="size-4" />,
        error: <OctagonX className="size-4" />,
        loading: <LoaderCircle className="size-4 animate-spin" />,
      }}
      style={
        {
          "--normal-bg": "var(--popover)",
          "--normal-text": "var(--popover-foreground)",
          "--normal-border": "var(--border)",
          "--border-radius": "var(--radius)",
        } as CSSProperties
      }
      toastOptions={{ classNames: { toast: "cn-toast" } }}
      {...props}
    />
  );
}
