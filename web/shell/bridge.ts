// The web application's one road to the native side.
import { useSyncExternalStore } from "react";

import { afterNextPaint } from "./afterNextPaint";
import { type Guard, isBoolean, isByteReply, isNull, isNumber, isString, nullable } from "./guards";
import { HostError } from "./hostError";

/** The global the desktop host (and the test host) injects into every page it shows. */
/** One event the host delivers to a page listener. */
export interface HostEvent {
  event: string;
  id?: number;
  payload?: unknown;
}

export interface HostIpc {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** As `invoke`, but a byte-array answer may come as a Uint8Array (the desktop host's way). */
  invokeBytes?(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  /** Listens to a host event ("plugin:event|listen"); resolves with the function that ends it. */
  listen?(event: string, handler: (event: HostEvent) => void): Promise<() => Promise<unknown>>;
  /** The test host: a cancelled archive dialog falls back to the page's own file input. */
  webFileInput?: boolean;
  /** The desktop host: how the download of this address ended, the stored file's path or the reason it failed. */
  awaitDownload?(address: string): Promise<string>;
  /** The test host: stores the file in the Downloads folder as the desktop host does; its path or the reason. */
  storeDownload?(blob: Blob, fileName: string): Promise<string>;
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

/** True where a cancelled archive dialog hands over to the page's file input (the test host). */
export function hostHasWebFileInput(): boolean {
  return typeof window !== "undefined" && window.__TOBRISK_IPC__?.webFileInput === true;
}

// The answer never changes during a document's life, so nothing is ever signalled.
const subscribeNever = () => () => {};

/**
 * Whether the page runs inside the desktop host, for markup: false in the HTML built ahead of
 * time and during hydration (so both agree), the real answer from the next render on. Event
 * handlers and effects call `isDesktopHost` directly.
 */
export function useIsDesktop(): boolean {
  return useSyncExternalStore(subscribeNever, isDesktopHost, () => false);
}

/**
 * Hands a named command with its argument object to the host and checks the answer with
 * `isReply`. Settles asynchronously even when the host answers at once. A refusal, a lost
 * transport and an answer of the wrong shape all reject with a `HostError` carrying the host's
 * text; outside a host it rejects with a TypeError, as reading the missing global would.
 */
export async function invokeNative<T>(command: string, isReply: Guard<T>, args?: Record<string, unknown>): Promise<T> {
  return callHost(command, isReply, args, false);
}

async function callHost<T>(
  command: string,
  isReply: Guard<T>,
  args: Record<string, unknown> | undefined,
  bytes: boolean,
): Promise<T> {
  await Promise.resolve();
  const ipc = (window as Window).__TOBRISK_IPC__;
  if (ipc === undefined) {
    throw new TypeError("Cannot read properties of undefined (reading 'invoke')");
  }
  const send = bytes && ipc.invokeBytes !== undefined ? ipc.invokeBytes : ipc.invoke;
  let reply: unknown;
  try {
    reply = await send.call(ipc, command, args ?? {});
  } catch (failure) {
    throw new HostError(command, failure);
  }
  if (!isReply(reply)) throw HostError.wrongShape(command);
  return reply;
}

/** Returns the last component of a path written with slashes, backslashes or both. */
export function basename(path: string): string {
  const p = path.replace(/\\/g, "/");
  const i = p.lastIndexOf("/");
  return i >= 0 ? p.slice(i + 1) : p;
}

/** An optional argument as the host reads it: absent is null. */
export const orNull = <T>(v: T | null | undefined): T | null => (v === undefined || v === null ? null : v);

// The file commands. Wrappers of the other command families live with their subsystem.

/** A dialog's answer: the chosen path, or null when it was cancelled. */
const isPath = nullable(isString);

export async function saveThermalModel(file: Blob & { name: string }): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  return invokeNative("fs_save_thermal_model", isString, { fileName: file.name, data: Array.from(bytes) });
}

export async function getDownloadsDirectory(): Promise<string> {
  return invokeNative("fs_get_downloads_dir", isString);
}

export async function openFolder(path: string): Promise<null> {
  return invokeNative("fs_open_folder", isNull, { path });
}

export async function appendLog(level: string, message: string): Promise<null> {
  return invokeNative("fs_append_log", isNull, { level, message });
}

export async function pathExists(path: string): Promise<boolean> {
  return invokeNative("fs_path_exists", isBoolean, { path });
}

/** The file's size in bytes, from its metadata: nothing of it is read. */
export async function fileSize(path: string): Promise<number> {
  return invokeNative("fs_file_size", isNumber, { path });
}

export async function readTextFile(path: string): Promise<string> {
  return invokeNative("fs_read_text_file", isString, { path });
}

/**
 * A file's bytes. The desktop host hands them over in a buffer that cannot be transferred: a
 * caller that gives them to a worker sends a copy.
 */
export async function readBinaryFile(path: string): Promise<Uint8Array> {
  // The desktop host hands a file over as bytes; other hosts answer the array of numbers.
  const values = await callHost("fs_read_binary_file", isByteReply, { path }, true);
  return values instanceof Uint8Array ? values : Uint8Array.from(values);
}

export async function writeTextFile(path: string, content: string): Promise<null> {
  return invokeNative("fs_write_text_file", isNull, { path, content });
}

/** `data` must be a plain array of byte values; a typed array would not arrive as an array. */
export async function writeBinaryFile(path: string, data: number[]): Promise<null> {
  return invokeNative("fs_write_binary_file", isNull, { path, data });
}

export async function copyFile(sourcePath: string, destPath: string): Promise<null> {
  return invokeNative("fs_copy_file", isNull, { sourcePath, destPath });
}

export async function moveFile(sourcePath: string, destPath: string): Promise<null> {
  return invokeNative("fs_move_file", isNull, { sourcePath, destPath });
}

export async function deleteFile(path: string): Promise<null> {
  return invokeNative("fs_delete_file", isNull, { path });
}

/**
 * Settles once the page has painted what it last changed. An import's open dialog waits for it:
 * while a modal dialog is up the page draws no frame, so the closing of the menu that asked for
 * it would be drawn only once the dialog closes, ahead of the import the answer starts.
 */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => afterNextPaint(resolve));
}

export async function pickEmnFile(): Promise<string | null> {
  await afterPaint();
  return invokeNative("fs_pick_emn_file", isPath);
}

/** The native open dialog for an ODB++ archive (zip, tgz, tar.gz); null when cancelled. */
export async function pickOdbFile(): Promise<string | null> {
  await afterPaint();
  return invokeNative("fs_pick_odb_file", isPath);
}

export async function pickBrevixFile(): Promise<string | null> {
  return invokeNative("fs_pick_brevix_file", isPath);
}

export async function pickBrevixSavePath(defaultFileName: string): Promise<string | null> {
  return invokeNative("fs_pick_brevix_save_path", isPath, { defaultFileName });
}

export async function pickPngSavePath(defaultFileName: string, initialDir?: string | null): Promise<string | null> {
  return invokeNative("fs_pick_png_save_path", isPath, { defaultFileName, initialDir: orNull(initialDir) });
}

export async function pickExcelSavePath(defaultFileName: string): Promise<string | null> {
  return invokeNative("fs_pick_excel_save_path", isPath, { defaultFileName });
}

export async function pickStepSavePath(defaultFileName: string): Promise<string | null> {
  return invokeNative("fs_pick_step_save_path", isPath, { defaultFileName });
}

/** A file, a folder, or an http or https address. */
export async function openPath(path: string): Promise<null> {
  return invokeNative("fs_open_path", isNull, { path });
}
