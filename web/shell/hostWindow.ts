// The desktop host's own window operations for the page's window. They are not program commands:
// they go straight to the injected bridge global under their "plugin:" names, which the host
// checks against the main window's permissions.

/** The host's window-resized event of the window "main". */
export const WINDOW_RESIZED_EVENT = "window-resized";
const WINDOW_LABEL = "main";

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

/** Listens to the window's resized event; resolves with the function that ends the listening. */
export async function listenWindowResized(onResized: () => void): Promise<() => Promise<void>> {
  const ipc = typeof window === "undefined" ? undefined : window.__TOBRISK_IPC__;
  if (ipc?.listen === undefined) throw new Error("The desktop host is not available");
  const unlisten = await ipc.listen(WINDOW_RESIZED_EVENT, () => onResized());
  return async () => {
    await unlisten();
  };
}
