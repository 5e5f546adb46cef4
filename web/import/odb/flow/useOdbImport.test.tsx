// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { OdbPreviewWorkerMessage } from "../browser/workerProtocol";
import type { PreviewWorkerLike } from "./requestPreview";
import { useOdbImport, type OdbImportInputs } from "./useOdbImport";

vi.mock("@/library/native", () => ({ getParts: async () => [] }));

class SilentWorker extends EventTarget implements PreviewWorkerLike {
  posted: OdbPreviewWorkerMessage[] = [];
  terminated = false;
  postMessage(m: OdbPreviewWorkerMessage) {
    this.posted.push(m);
  }
  terminate() {
    this.terminated = true;
  }
}

function inputs(worker: SilentWorker, log: string[], extra: Partial<OdbImportInputs> = {}): OdbImportInputs {
  const noop = () => {};
  return {
    odbFileInputRef: { current: null },
    odbPreviewWorkerRef: { current: worker },
    odbRotationMode: "auto",
    confirmDiscardUnsavedChanges: () => true,
    setIsProcessing: noop, setProgress: noop, setEmnFile: noop, setEmpFile: noop, setThickness: noop, setPcbProject: noop,
    setViewMode: noop, setImportedFileName: noop, setLibraryCount: noop, setOdbStackup: noop, setLastOdbDiagnostics: noop,
    setLastOdbDiagnosticsMetadata: noop, setLoadedOdbFile: noop, setOdbExplicitThicknessMm: noop, clearDiagnosticsDialogData: noop,
    addLog: (m) => log.push(m),
    resetProjectLifecycleState: async () => {},
    ...extra,
  };
}

describe("useOdbImport", () => {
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
    expect(i.odbPreviewWorkerRef.current).toBe(fresh);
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
