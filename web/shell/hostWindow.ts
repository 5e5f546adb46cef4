// The desktop host's own window operations for the page's window. They are not program commands:
// they go straight to the injected bridge global under their "plugin:" names, which the host
// checks against the main window's permissions.

/** The host's window-resized event, delivered to the listeners of the window "main". */
export const WINDOW_RESIZED_EVENT = "tobrisk://resize";
const WINDOW_LABEL = "main";

/**
 * How the host delivers an event to a page listener: it evaluates
 * `window.__TOBRISK_EVENT__(handlerId, { event, id, payload })`, where handlerId is the number
 * the page passed as `handler` to "plugin:event|listen".
 */
export interface HostEvent {
  event: string;
  id?: number;
  payload?: unknown;
}

declare global {
  interface Window {
    __TOBRISK_EVENT__?: (handlerId: number, event: HostEvent) => void;
  }
}

function hostInvoke<T>(operation: string, args: Record<string, unknown>): Promise<T> {
  const ipc = typeof window === "undefined" ? undefined : window.__TOBRISK_IPC__;
  if (ipc === undefined) return Promise.reject(new Error("The desktop host is not available"));
  return ipc.invoke(operation, args) as Promise<T>;
}

export function minimizeWindow(): Promise<unknown> {
  return hostInvoke("plugin:window|minimize", { label: WINDOW_LABEL });
}

export function toggleMaximizeWindow(): Promise<unknown> {
  return hostInvoke("plugin:window|toggle_maximize", { label: WINDOW_LABEL });
}

export async function isWindowMaximized(): Promise<boolean> {
  return (await hostInvoke<boolean>("plugin:window|is_maximized", { label: WINDOW_LABEL })) === true;
}

export function closeWindow(): Promise<unknown> {
  return hostInvoke("plugin:window|close", { label: WINDOW_LABEL });
}

export function startDraggingWindow(): Promise<unknown> {
  return hostInvoke("plugin:window|start_dragging", { label: WINDOW_LABEL });
}

const handlers = new Map<number, (event: HostEvent) => void>();
let nextHandlerId = 1;

function installEventSink(): void {
  if (window.__TOBRISK_EVENT__ !== undefined) return;
  window.__TOBRISK_EVENT__ = (handlerId, event) => {
    handlers.get(handlerId)?.(event);
  };
}

/** Listens to the window's resized event; resolves with the function that ends the listening. */
export async function listenWindowResized(onResized: () => void): Promise<() => Promise<void>> {
  installEventSink();
  const handlerId = nextHandlerId++;
  handlers.set(handlerId, () => onResized());
  let eventId: unknown;
  try {
    eventId = await hostInvoke("plugin:event|listen", {
      event: WINDOW_RESIZED_EVENT,
      target: { kind: "Window", label: WINDOW_LABEL },
      handler: handlerId,
    });
  } catch (error) {
    handlers.delete(handlerId);
    throw error;
  }
  return async () => {
    handlers.delete(handlerId);
    await hostInvoke("plugin:event|unlisten", { event: WINDOW_RESIZED_EVENT, eventId });
  };
}
