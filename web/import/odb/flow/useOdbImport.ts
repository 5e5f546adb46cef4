"use client";
// The Home page's ODB++ import: the menu action asks for the archive (the host's open dialog,
// else the hidden archive input), the chosen file goes to the page's worker, and one import runs
// at a time.
import { useCallback, useRef, type ChangeEvent, type RefObject } from "react";

import { getParts } from "@/library/native";
import { useWorkspaceStore, type ImportStore } from "@/project/store";
import { getLibraryPartsForKeys } from "@/project/boardLibraryParts";
import { basename, fileSize, hostHasWebFileInput, isDesktopHost, pickOdbFile, readBinaryFile } from "@/shell/bridge";
import { warmCountFormat } from "@/shell/countFormat";
import { lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import { toast } from "@/shell/toast";
import { errorText } from "@/shell/errorText";
import { FileTooLargeError, MAX_ARCHIVE_BYTES, refuseFileAboveLimit } from "../../fileSizeLimits";
import type { OdbRotationMode } from "../domain/diagnostics";
import type { OdbImportDeps } from "./runOdbImport";
import { markOdbImport } from "./importMarks";
import type { OdbLog, PreviewWorkerLike } from "./requestPreview";

// The worker's protocol and the project build from its answer load after Home's first frame (or
// at the first import).
const odbFlow = lazyModule(async () => {
  const [run, preview] = await Promise.all([import("./runOdbImport"), import("./requestPreview")]);
  return { ...run, ...preview };
});

/** How the archive is chosen and read in the desktop host; a seam for tests. */
export interface OdbArchiveChooser {
  /** The chosen archive's path; null when cancelled; absent outside the desktop host. */
  pickPath?: () => Promise<string | null>;
  readBytes: (path: string) => Promise<Uint8Array>;
  /** The archive's size from its metadata; with it, an archive past the limit is refused unread. */
  fileSize?: (path: string) => Promise<number>;
  /** Whether a cancelled dialog falls back to the page's file input (the test host). */
  webFileInputFallback: () => boolean;
}

const HOST_CHOOSER: OdbArchiveChooser = {
  get pickPath() {
    return isDesktopHost() ? pickOdbFile : undefined;
  },
  readBytes: readBinaryFile,
  fileSize,
  webFileInputFallback: hostHasWebFileInput,
};

const ARCHIVE_KIND = "an ODB++ archive";

/** How long an import waits for a new worker to run its script before it posts its request anyway. */
const WORKER_START_WAIT_MS = 1000;

export const ODB_IMPORT_RUNNING = "An ODB++ import is already running; wait for it to finish.";

type HeldArchive = File & { path: string; readonly held: Uint8Array };
let HeldArchiveFile: (new (path: string, bytes: Uint8Array) => HeldArchive) | undefined;

/**
 * An archive read from its path, carrying the path so the project can store it. It keeps the
 * bytes the host handed over and answers them itself: a file object made of them would copy them
 * into the web view's file storage (tens of milliseconds for a large job) before the import
 * could start. Each request sends the worker a copy, so the session keeps its archive.
 */
export function archiveFileFromPath(path: string, bytes: Uint8Array): File & { path: string } {
  // Made at the first call: the class extends the page's File, which a prerender may not have.
  HeldArchiveFile ??= class extends File {
    constructor(readonly path: string, readonly held: Uint8Array) {
      super([], basename(path));
    }
    override get size(): number {
      return this.held.byteLength;
    }
    override arrayBuffer(): Promise<ArrayBuffer> {
      return Promise.resolve(this.held.slice().buffer);
    }
    override bytes(): Promise<Uint8Array<ArrayBuffer>> {
      return Promise.resolve(this.held.slice());
    }
    // The rest of a file's reading, through a real one made when first asked for.
    private whole?: Blob;
    private asBlob(): Blob {
      return (this.whole ??= new Blob([this.held as BlobPart]));
    }
    override slice(start?: number, end?: number, contentType?: string): Blob {
      return this.asBlob().slice(start, end, contentType);
    }
    override stream(): ReadableStream<Uint8Array<ArrayBuffer>> {
      return this.asBlob().stream();
    }
    override text(): Promise<string> {
      return this.asBlob().text();
    }
  };
  return new HeldArchiveFile(path, bytes);
}

/** The bytes an archive read through the file commands keeps, or nothing for a picked file. */
function heldBytesOf(file: File): Uint8Array | undefined {
  return HeldArchiveFile !== undefined && file instanceof HeldArchiveFile ? file.held : undefined;
}

export type OdbImportInputs = Omit<OdbImportDeps, "requestPreview" | "getParts" | "matchParts" | "now" | "store"> & {
  /** Where the import's board goes; the page's store unless a test gives another. */
  store?: ImportStore;
  odbFileInputRef: RefObject<HTMLInputElement | null>;
  odbPreviewWorkerRef: RefObject<(PreviewWorkerLike & { terminate?: () => void }) | null>;
  odbRotationMode: OdbRotationMode;
  confirmDiscardUnsavedChanges: (action: string) => boolean | Promise<boolean>;
  /**
   * Makes the worker when an import is asked for (before its file dialog opens, so the worker's
   * start overlaps the dialog); each worker then serves one import and is ended after it, so no
   * worker holds memory between imports. Without it, the given worker serves every import.
   */
  createWorker?: () => (PreviewWorkerLike & { terminate?: () => void }) | null;
  chooser?: OdbArchiveChooser;
  /** Shows a notice (a toast); the log has it too. */
  notify?: (kind: "info" | "warning" | "error", title: string, description: string) => void;
};

const TOAST = (kind: "info" | "warning" | "error", title: string, description: string) => void toast[kind](title, { description });

export interface OdbImportHandlers {
  handleImportOdbClick: () => Promise<void>;
  handleOdbFileSelected: (event: ChangeEvent<HTMLInputElement>) => Promise<void>;
  reimportOdbFile: (file: File, rotationMode: OdbRotationMode) => Promise<void>;
}

export function useOdbImport(inputs: OdbImportInputs): OdbImportHandlers {
  const latest = useRef(inputs);
  latest.current = inputs;
  usePreloadAfterPaint(odbFlow);
  // The worker protocol has no request id: a second request would receive the first one's replies.
  const running = useRef(false);

  // Settles once the worker made for this import has run its script (or failed, or took too long).
  const workerStarted = useRef<Promise<void>>(Promise.resolve());

  const startWorker = useCallback(() => {
    const i = latest.current;
    if (i.odbPreviewWorkerRef.current || !i.createWorker) return;
    const worker = i.createWorker();
    i.odbPreviewWorkerRef.current = worker;
    markOdbImport("worker-created");
    if (!worker) return;
    workerStarted.current = new Promise<void>((resolve) => {
      const timer = setTimeout(settle, WORKER_START_WAIT_MS);
      function settle() {
        clearTimeout(timer);
        worker!.removeEventListener("message", onMessage);
        worker!.removeEventListener("error", settle);
        resolve();
      }
      function onMessage(event: Event) {
        const data = (event as MessageEvent).data as { type?: unknown; at?: number } | null;
        if (data?.type !== "ODB_PREVIEW_READY") return;
        markOdbImport("worker-ready", data.at);
        settle();
      }
      worker.addEventListener("message", onMessage);
      worker.addEventListener("error", settle);
    });
  }, []);
  const endWorker = useCallback(() => {
    const i = latest.current;
    if (!i.createWorker) return;
    i.odbPreviewWorkerRef.current?.terminate?.();
    i.odbPreviewWorkerRef.current = null;
  }, []);

  const run = useCallback(async (file: File, clear: boolean, mode: OdbRotationMode) => {
    if (running.current) {
      latest.current.addLog(ODB_IMPORT_RUNNING, "error");
      return;
    }
    // A picked file's size is known before any of it is read.
    try {
      refuseFileAboveLimit(file.name, file.size, MAX_ARCHIVE_BYTES, ARCHIVE_KIND);
    } catch (e) {
      const text = errorText(e);
      latest.current.addLog(`ODB++ process error: ${text}`, "error");
      (latest.current.notify ?? TOAST)("error", "ODB++ import failed", text);
      endWorker();
      return;
    }
    running.current = true;
    startWorker();
    // A worker loads its scripts through the page's thread: the page stays idle until they have
    // run, and the import's own work on the page then overlaps the worker's parse.
    // The import's code has loaded once Home has painted; before that it loads beside the worker.
    const loaded = odbFlow.now();
    const loading = loaded ? undefined : odbFlow.load();
    loading?.catch(() => undefined);
    // The worker's copy of the bytes is made while its script loads, not after.
    let early = heldBytesOf(file)?.slice();
    const bytesToSend = (f: File) => {
      const ready = f === file ? early : undefined;
      early = undefined;
      return ready ?? heldBytesOf(f)?.slice();
    };
    await workerStarted.current;
    const i = latest.current;
    const notify = i.notify ?? TOAST;
    try {
      const { runOdbImport, requestOdbPreview, previewTimeLimitMs, OdbWorkerLostError } = loaded ?? (await loading!);
      await runOdbImport(file, clear, mode, {
        ...i,
        store: i.store ?? useWorkspaceStore,
        getParts: () => getParts(null),
        // Only the parts the board's part numbers match: a library may hold a million.
        matchParts: getLibraryPartsForKeys,
        notifyError: (title, description) => notify("error", title, description),
        notifyWarning: (title, description) => notify("warning", title, description),
        requestPreview: async (f, m) => {
          try {
            const log: OdbLog = (msg, level) => latest.current.addLog(msg, level);
            const answer = requestOdbPreview(latest.current.odbPreviewWorkerRef.current, f, m, log, previewTimeLimitMs(f.size), bytesToSend(f));
            // While the worker parses, the page is idle.
            setTimeout(warmCountFormat, 0);
            return await answer;
          } catch (e) {
            // A worker that crashed, or is still stuck in the archive, cannot serve the next
            // import: end it; the next import starts a fresh one.
            if (e instanceof OdbWorkerLostError) {
              const ref = latest.current.odbPreviewWorkerRef;
              ref.current?.terminate?.();
              ref.current = null;
            }
            throw e;
          }
        },
      });
    } finally {
      running.current = false;
      endWorker();
    }
  }, [startWorker, endWorker]);

  const handleImportOdbClick = useCallback(async () => {
    const i = latest.current;
    if (running.current) {
      i.addLog(ODB_IMPORT_RUNNING, "info");
      (i.notify ?? TOAST)("info", "ODB++ import running", ODB_IMPORT_RUNNING);
      return;
    }
    if (!(await i.confirmDiscardUnsavedChanges("import ODB++"))) return;
    startWorker();
    const chooser = i.chooser ?? HOST_CHOOSER;
    const pick = chooser.pickPath;
    if (pick) {
      // The host's open dialog: the archive is read through the file commands, so its path is
      // known and stored with the project for the exports that re-read it.
      let file: File;
      let path: string | null = null;
      try {
        path = await pick();
        if (!path) {
          if (chooser.webFileInputFallback()) latest.current.odbFileInputRef.current?.click();
          else endWorker();
          return;
        }
        markOdbImport("dialog-answered");
        if (chooser.fileSize) refuseFileAboveLimit(basename(path), await chooser.fileSize(path), MAX_ARCHIVE_BYTES, ARCHIVE_KIND);
        file = archiveFileFromPath(path, await chooser.readBytes(path));
        markOdbImport("bytes-read");
      } catch (e) {
        const text = errorText(e);
        latest.current.addLog(`ODB++ process error: ${text}`, "error");
        const description = e instanceof FileTooLargeError || !path ? text : `${basename(path)} cannot be read: ${text}`;
        (latest.current.notify ?? TOAST)("error", "ODB++ import failed", description);
        endWorker();
        return;
      }
      await run(file, true, latest.current.odbRotationMode);
      return;
    }
    latest.current.odbFileInputRef.current?.click();
  }, [run, startWorker, endWorker]);

  const handleOdbFileSelected = useCallback(
    async (event: ChangeEvent<HTMLInputElement>) => {
      const input = event.target;
      const file = input.files?.[0];
      if (!file) return;
      try {
        await run(file, true, latest.current.odbRotationMode);
      } finally {
        input.value = "";
      }
    },
    [run],
  );

  const reimportOdbFile = useCallback((file: File, rotationMode: OdbRotationMode) => run(file, false, rotationMode), [run]);

  return { handleImportOdbClick, handleOdbFileSelected, reimportOdbFile };
}
