"use client";
import { lazy, Suspense, useSyncExternalStore, type ComponentType } from "react";
import type { ToasterProps } from "sonner";

import { subscribeToastHost, toastHostRequested } from "./toast";

// sonner comes in a chunk of its own with the first toast; a chunk that fails to load costs the
// toasts, never the page.
const SonnerToaster = lazy<ComponentType<ToasterProps>>(() => import("./SonnerToaster").catch(() => ({ default: () => null })));

/**
 * The application's one toast host; pages raise toasts through `toast` of ./toast. Nothing until
 * the first toast asks for it.
 */
export function Toaster(props: ToasterProps) {
  const requested = useSyncExternalStore(subscribeToastHost, toastHostRequested, () => false);
  if (!requested) return null;
  // A boundary of its own: the loading host must not suspend the page around it.
  return (
    <Suspense fallback={null}>
      <SonnerToaster {...props} />
    </Suspense>
  );
}
