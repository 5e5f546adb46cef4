// The application's toasts. sonner is not part of a page's first script: the first toast loads it
// and mounts its host (./Toaster). Toasts raised until that host listens wait here, in order, as
// sonner may drop a toast published before its Toaster has subscribed.
import type { ExternalToast, toast as SonnerToast } from "sonner";

type Kind = "success" | "error" | "info" | "warning";
type Message = Parameters<(typeof SonnerToast)[Kind]>[0];
export type ToastId = string | number;

interface Pending {
  kind: Kind;
  message: Message;
  options: ExternalToast & { id: ToastId };
}

const pending: Pending[] = [];
let sonner: Pick<typeof SonnerToast, Kind> | null = null;
let loading: Promise<void> | null = null;
let mountedHosts = 0;
let hostRequested = false;
const hostListeners = new Set<() => void>();

// Strings, so they never meet the numbers sonner counts for toasts raised past this module.
let lastId = 0;
const nextId = () => `toast-${++lastId}`;

/** The caller's id where sonner would keep it (a number or a non-empty string), else a new one. */
function idOf(options: ExternalToast | undefined): ToastId {
  const id = options?.id;
  return typeof id === "number" || (typeof id === "string" && id !== "") ? id : nextId();
}

function flush() {
  if (!sonner || mountedHosts === 0) return;
  for (const { kind, message, options } of pending.splice(0)) sonner[kind](message, options);
}

function startLoading() {
  loading ??= import("sonner").then(
    (m) => {
      sonner = m.toast;
      flush();
    },
    () => {
      // The next toast tries again; the waiting ones stay queued for it.
      loading = null;
    },
  );
  if (!hostRequested) {
    hostRequested = true;
    hostListeners.forEach((listener) => listener());
  }
}

/** What each kind adds: an error stays until the user closes it, as one may look away meanwhile. */
const KIND_OPTIONS: Partial<Record<Kind, ExternalToast>> = {
  error: { duration: Number.POSITIVE_INFINITY, closeButton: true },
};

function raiser(kind: Kind) {
  return (message: Message, options?: ExternalToast): ToastId => {
    const id = idOf(options);
    const withId = { ...options, ...KIND_OPTIONS[kind], id };
    if (sonner && mountedHosts > 0) {
      sonner[kind](message, withId);
    } else {
      pending.push({ kind, message, options: withId });
      startLoading();
    }
    return id;
  };
}

export const toast = {
  success: raiser("success"),
  error: raiser("error"),
  info: raiser("info"),
  warning: raiser("warning"),
};

/** For the host: whether a toast has asked for it yet. */
export function toastHostRequested(): boolean {
  return hostRequested;
}

/** For the host: calls `listener` when the first toast asks for it. */
export function subscribeToastHost(listener: () => void): () => void {
  hostListeners.add(listener);
  return () => void hostListeners.delete(listener);
}

/**
 * For the host, from an effect of the component around sonner's Toaster (a child's effects run
 * first, so sonner listens by then): the waiting toasts are raised. Answers the unmount.
 */
export function toastHostMounted(): () => void {
  mountedHosts += 1;
  flush();
  return () => {
    mountedHosts -= 1;
  };
}
