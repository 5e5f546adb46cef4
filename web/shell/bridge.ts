// The web application's one road to the native side.

/** The global the desktop host (and the test host) injects into every page it shows. */
export interface HostIpc {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __TOBRISK_IPC__?: HostIpc;
  }
}

/** True inside the desktop host; false in a plain browser and while rendering at build time. */
export function isDesktopHost(): boolean {
  return typeof window !== "undefined" && window.__TOBRISK_IPC__ !== undefined;
}

/**
 * Hands a named command with its argument object to the host. Settles asynchronously even when
 * the host answers at once; rejects with the host's failure value unchanged.
 */
export async function invokeNative<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  await Promise.resolve();
  const ipc = (window as Window).__TOBRISK_IPC__;
  if (ipc === undefined) {
    throw new TypeError("Cannot read properties of undefined (reading 'invoke')");
  }
  return (await ipc.invoke(command, args ?? {})) as T;
}
