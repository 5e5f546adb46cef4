// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import type { ChangeEvent } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import type { OdbPreviewWorkerMessage } from "../browser/workerProtocol";
import type { PreviewWorkerLike } from "./requestPreview";
import { previewTimeLimitMs } from "./requestPreview";
import { archiveFileFromPath, ODB_IMPORT_RUNNING, useOdbImport, type OdbImportInputs } from "./useOdbImport";
import { runBusyNoting } from "@/testing/runBusy";

vi.mock("@/library/native", () => ({ getParts: async () => [] }));

class SilentWorker extends EventTarget implements PreviewWorkerLike {
  posted: OdbPreviewWorkerMessage[] = [];
  terminated = false;
  transferred: Transferable[][] = [];
  postMessage(m: OdbPreviewWorkerMessage, transfer: Transferable[] = []) {
    this.posted.push(m);
    this.transferred.push(transfer);
  }
  terminate() {
    this.terminated = true;
  }
  // Like a real worker, it says it has started once someone listens.
  addEventListener(type: string, listener: EventListenerOrEventListenerObject | null) {
    super.addEventListener(type, listener);
    if (type === "message") queueMicrotask(() => this.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_READY", at: 0 } })));
  }
}

function inputs(worker: SilentWorker, log: string[], extra: Partial<OdbImportInputs> = {}): OdbImportInputs {
  const noop = () => {};
  return {
    odbFileInputRef: { current: null },
    odbPreviewWorkerRef: { current: worker },
    odbRotationMode: "auto",
    confirmDiscardUnsavedChanges: () => true,
    store: { getState: () => ({ runBusy: runBusyNoting(noop), setProgress: noop, setLibraryCount: noop, loadImportedBoard: noop }) },
    clearDiagnosticsDialogData: noop,
    addLog: (m) => log.push(m),
    resetProjectLifecycleState: async () => {},
    ...extra,
  };
}

describe("useOdbImport", () => {
  // As on Home once it has painted: the import's code has loaded before the first import.
  beforeAll(async () => {
    const { unmount } = renderHook(() => useOdbImport(inputs(new SilentWorker(), [])));
    await new Promise((resolve) => setTimeout(resolve, 20));
    await vi.dynamicImportSettled();
    unmount();
  });

  it("starts no second request while one is outstanding", async () => {
    const worker = new SilentWorker();
    const log: string[] = [];
    const { result } = renderHook(() => useOdbImport(inputs(worker, log)));
    const file = new File([], "a.zip");
    let first!: Promise<void>;
    await act(async () => {
      first = result.current.reimportOdbFile(file, "raw");
      await Promise.resolve();
      await result.current.reimportOdbFile(file, "raw");
    });
    expect(worker.posted).toHaveLength(1);
    expect(log).toContain("An ODB++ import is already running; wait for it to finish.");
    await act(async () => {
      worker.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_ERROR", error: "bad" } }));
      await first;
    });
    expect(log.at(-1)).toBe("ODB++ process error: bad");
  });

  it("replaces a worker that died and ends the import with its error", async () => {
    const worker = new SilentWorker();
    const fresh = new SilentWorker();
    const log: string[] = [];
    const i = inputs(worker, log, { createWorker: () => fresh });
    const { result } = renderHook(() => useOdbImport(i));
    await act(async () => {
      const run = result.current.reimportOdbFile(new File([], "a.zip"), "raw");
      await new Promise((r) => setTimeout(r, 0));
      worker.dispatchEvent(Object.assign(new Event("error"), { message: "crashed" }));
      await run;
    });
    expect(log.at(-1)).toBe("ODB++ process error: ODB preview worker failed: crashed");
    expect(worker.terminated).toBe(true);
    expect(i.odbPreviewWorkerRef.current).toBeNull();
    // The next import goes to a fresh worker.
    await act(async () => {
      const next = result.current.reimportOdbFile(new File([], "a.zip"), "raw");
      await new Promise((r) => setTimeout(r, 0));
      fresh.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_ERROR", error: "bad" } }));
      await next;
    });
    expect(fresh.posted).toHaveLength(1);
  });

  it("says an import is running when asked for another, and ends one that does not answer in time", async () => {
    vi.useFakeTimers();
    try {
      const stuck = new SilentWorker();
      const fresh = new SilentWorker();
      const log: string[] = [];
      const notices: string[] = [];
      const i = inputs(stuck, log, { createWorker: () => fresh, notify: (kind, title, text) => notices.push(`${kind}|${title}|${text}`) });
      const { result } = renderHook(() => useOdbImport(i));
      const file = new File([new Uint8Array(10)], "stuck.tgz");
      let first!: Promise<void>;
      await act(async () => {
        first = result.current.reimportOdbFile(file, "raw");
        await Promise.resolve();
        await result.current.handleImportOdbClick();
      });
      expect(notices).toEqual([`info|ODB++ import running|${ODB_IMPORT_RUNNING}`]);
      await act(async () => {
        await vi.advanceTimersByTimeAsync(previewTimeLimitMs(file.size));
        await first;
      });
      expect(log.at(-1)).toBe("ODB++ process error: ODB++ import of stuck.tgz did not finish within 61 s and was stopped.");
      expect(notices.at(-1)).toBe("error|ODB++ import failed|stuck.tgz: ODB++ import of stuck.tgz did not finish within 61 s and was stopped.");
      expect(stuck.terminated).toBe(true);
      expect(i.odbPreviewWorkerRef.current).toBeNull();
      // The next import goes to the fresh worker.
      await act(async () => {
        const next = result.current.reimportOdbFile(file, "raw");
        await vi.advanceTimersByTimeAsync(0);
        fresh.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_ERROR", error: "bad" } }));
        await next;
      });
      expect(fresh.posted).toHaveLength(1);
      expect(log.at(-1)).toBe("ODB++ process error: bad");
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ["the dialog's archive, read through the file commands, with its path", "/jobs/board.tgz", false, 1, 0],
    ["nothing when the dialog is cancelled", null, false, 0, 0],
    ["the page's file input when the test host's dialog is left unanswered", null, true, 0, 1],
  ])("in a host with an open dialog, imports %s", async (_name, answer, fallback, posts, clicks) => {
    const worker = new SilentWorker();
    const click = vi.fn();
    const archive = new Uint8Array([1, 2, 3]);
    const read = vi.fn(async () => archive);
    const chooser = { pickPath: async () => answer, readBytes: read, webFileInputFallback: () => fallback };
    const { result } = renderHook(() => useOdbImport(inputs(worker, [], { chooser, odbFileInputRef: { current: { click } as unknown as HTMLInputElement } })));
    await act(async () => {
      void result.current.handleImportOdbClick();
      await new Promise((r) => setTimeout(r, 0));
    });
    expect(worker.posted).toHaveLength(posts);
    expect(click).toHaveBeenCalledTimes(clicks);
    if (posts) {
      // The bytes read through the file commands go to the worker as they are.
      const sent = worker.posted[0].file as { name: string; bytes: ArrayBuffer };
      expect([sent.name, [...new Uint8Array(sent.bytes)]]).toEqual(["board.tgz", [1, 2, 3]]);
      // The worker is handed a copy; the archive the session keeps answers the bytes itself,
      // with its path, without a file object made of them.
      expect(sent.bytes).not.toBe(archive.buffer);
      expect(worker.transferred[0]).toEqual([sent.bytes]);
      expect(read).toHaveBeenCalledWith("/jobs/board.tgz");
      const kept = archiveFileFromPath("/jobs/board.tgz", archive);
      expect([kept.name, kept.path, kept.size, [...new Uint8Array(await kept.arrayBuffer())]]).toEqual(["board.tgz", "/jobs/board.tgz", 3, [1, 2, 3]]);
    }
  });

  it.each([
    ["an archive chosen", "/jobs/board.tgz"],
    ["a cancelled dialog", null],
  ])("starts its worker before the dialog opens and ends it after %s", async (_name, answer) => {
    const worker = new SilentWorker();
    const i = inputs(worker, [], { odbPreviewWorkerRef: { current: null }, createWorker: () => worker });
    let atDialog: unknown = null;
    i.chooser = {
      pickPath: async () => ((atDialog = i.odbPreviewWorkerRef.current), answer),
      readBytes: async () => new Uint8Array([1, 2, 3]),
      webFileInputFallback: () => false,
    };
    const { result } = renderHook(() => useOdbImport(i));
    await act(async () => {
      const done = result.current.handleImportOdbClick();
      await new Promise((r) => setTimeout(r, 0));
      worker.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_ERROR", error: "bad" } }));
      await done;
    });
    expect(atDialog).toBe(worker);
    expect(worker.posted).toHaveLength(answer ? 1 : 0);
    expect([worker.terminated, i.odbPreviewWorkerRef.current]).toEqual([true, null]);
  });

  // The limit is 512 MiB: 536,870,912 bytes.
  const refusal = /^big\.tgz is 2,048 MB \(2,147,483,648 bytes\), more than the 512 MB an ODB\+\+ archive may have; it was not read\.$/;
  it.each([
    ["chosen in the host's dialog", "dialog"],
    ["picked in the page's file input", "input"],
  ])("refuses an archive past the size limit %s before reading it", async (_name, how) => {
    const worker = new SilentWorker();
    const log: string[] = [];
    const notices: string[] = [];
    const read = vi.fn(async () => new Uint8Array(1));
    const chooser = { pickPath: async () => "/jobs/big.tgz", readBytes: read, fileSize: async () => 2 ** 31, webFileInputFallback: () => false };
    const i = inputs(worker, log, { notify: (kind, title, text) => notices.push(`${kind} ${title}: ${text}`), ...(how === "dialog" ? { chooser } : {}) });
    const { result } = renderHook(() => useOdbImport(i));
    const big = new File([], "big.tgz");
    Object.defineProperty(big, "size", { value: 2 ** 31 });
    await act(async () => {
      if (how === "dialog") await result.current.handleImportOdbClick();
      else await result.current.handleOdbFileSelected({ target: { files: [big], value: "" } } as unknown as ChangeEvent<HTMLInputElement>);
    });
    expect(read).not.toHaveBeenCalled();
    expect(worker.posted).toHaveLength(0);
    expect(notices).toHaveLength(1);
    expect(notices[0].replace(/^error ODB\+\+ import failed: /, "")).toMatch(refusal);
    expect(log.at(-1)?.replace(/^ODB\+\+ process error: /, "")).toMatch(refusal);
  });

  it("asks before opening the archive input", async () => {
    const click = vi.fn();
    const confirm = vi.fn(() => false);
    const { result } = renderHook(() => useOdbImport(inputs(new SilentWorker(), [], { confirmDiscardUnsavedChanges: confirm, odbFileInputRef: { current: { click } as unknown as HTMLInputElement } })));
    await act(() => result.current.handleImportOdbClick());
    expect(confirm).toHaveBeenCalledWith("import ODB++");
    expect(click).not.toHaveBeenCalled();
  });
});
