import { describe, expect, it, vi } from "vitest";
import { ArchiveReadError } from "@/import/archive";
import { odbArchive } from "../__fixtures__/archive";
import type { OdbPreviewResult } from "../domain/diagnostics";
import { requestOdbPreview, type PreviewWorkerLike } from "../flow/requestPreview";
import { unpackComponents } from "./packedComponents";
import { parseOdbPreview } from "./preview";
import { handlePreviewMessage, isOdbPreviewWorkerReply, type OdbPreviewWorkerReply } from "./workerProtocol";

/** A worker double: the page's listeners on one side, the worker entry's handler on the other. */
class FakeWorker extends EventTarget implements PreviewWorkerLike {
  posted: unknown[] = [];
  constructor(private readonly onPost?: (message: unknown, reply: (r: unknown) => void) => void) {
    super();
  }
  postMessage(message: never): void {
    this.posted.push(message);
    this.onPost?.(message, (data) => this.dispatchEvent(new MessageEvent("message", { data })));
  }
}

describe("the worker entry", () => {
  it("answers a request with stages and one result, running as raw without a mode", async () => {
    const replies: OdbPreviewWorkerReply[] = [];
    const file = await odbArchive({ "odb/steps/pcb/layers/comp_+_top/components": "CMP 0 1 1 0 N R1 RES\n" });
    await handlePreviewMessage({ type: "PARSE_ODB_PREVIEW", file }, (r) => replies.push(r), parseOdbPreview);
    const done = replies.at(-1)!;
    expect(done.type).toBe("ODB_PREVIEW_DONE");
    expect(done.type === "ODB_PREVIEW_DONE" && done.data.debug.rotationDecision).toBe("manual:raw");
    expect(replies[0]).toEqual({ type: "ODB_PREVIEW_STAGE", stage: "preview-start", message: "Reading ODB++ archive...", progress: 0, at: expect.any(Number) });
    expect(replies.filter((r) => r.type === "ODB_PREVIEW_STAGE").map((r) => r.type === "ODB_PREVIEW_STAGE" && r.stage)).toContain("components-built");
  });

  it("answers a failure with its message and ignores other messages", async () => {
    const replies: OdbPreviewWorkerReply[] = [];
    await handlePreviewMessage({ type: "PARSE_ODB_PREVIEW", file: new File(["x"], "a.rar") }, (r) => replies.push(r), parseOdbPreview);
    expect(replies.at(-1)).toEqual({ type: "ODB_PREVIEW_ERROR", error: "Unsupported archive format: a.rar", code: "UNSUPPORTED_FORMAT", summary: "Unsupported archive format: a.rar" });
    const before = replies.length;
    const parse = vi.fn();
    for (const other of [{ type: "PING" }, null, "PARSE_ODB_PREVIEW"]) {
      await handlePreviewMessage(other, (r) => replies.push(r), parse);
    }
    expect(parse).not.toHaveBeenCalled();
    expect(replies).toHaveLength(before);
  });

  it.each([
    [{ file: "nope" }, "ODB preview request carries no archive file"],
    [{}, "ODB preview request carries no archive file"],
    [{ file: new File([], "a.zip"), rotationMode: "ccw" }, "Unknown rotation mode: ccw"],
  ])("answers a request it cannot serve with an error reply: %o", async (fields, error) => {
    const replies: OdbPreviewWorkerReply[] = [];
    const parse = vi.fn();
    await handlePreviewMessage({ type: "PARSE_ODB_PREVIEW", ...fields }, (r) => replies.push(r), parse);
    expect(parse).not.toHaveBeenCalled();
    expect(replies).toEqual([{ type: "ODB_PREVIEW_ERROR", error }]);
  });

  it("reads an archive handed over as bytes under its name", async () => {
    const file = await odbArchive({ "odb/steps/pcb/layers/comp_+_top/components": "CMP 0 1 1 0 N R1 RES\n" });
    const replies: OdbPreviewWorkerReply[] = [];
    const message = { type: "PARSE_ODB_PREVIEW", file: { name: file.name, bytes: await file.arrayBuffer() } };
    await handlePreviewMessage(message, (r) => replies.push(r), parseOdbPreview);
    const done = replies.at(-1)!;
    expect(done.type === "ODB_PREVIEW_DONE" && unpackComponents(done.packedComponents!).map((c) => c.refDes)).toEqual(["R1"]);
  });

  it("turns a thrown value without a message into text", async () => {
    const replies: OdbPreviewWorkerReply[] = [];
    await handlePreviewMessage({ type: "PARSE_ODB_PREVIEW", file: new File([], "a.zip") }, (r) => replies.push(r), () => Promise.reject("boom"));
    expect(replies).toEqual([{ type: "ODB_PREVIEW_ERROR", error: "boom" }]);
  });
});

describe("the error reply's guard", () => {
  it.each([
    [{ type: "ODB_PREVIEW_ERROR", error: "bad zip" }, true],
    [{ type: "ODB_PREVIEW_ERROR", error: "Not a readable zip archive (x).", code: "DAMAGED", summary: "Not a readable zip archive." }, true],
    [{ type: "ODB_PREVIEW_ERROR", error: "x", code: "NO_SUCH_CODE", summary: "x" }, false],
    [{ type: "ODB_PREVIEW_ERROR", error: "x", code: 3, summary: "x" }, false],
    [{ type: "ODB_PREVIEW_ERROR", error: "x", code: "DAMAGED" }, false],
    [{ type: "ODB_PREVIEW_ERROR", error: "x", summary: "x" }, false],
    [{ type: "ODB_PREVIEW_ERROR", code: "DAMAGED" }, false],
    [{ type: "ODB_PREVIEW_ERROR", error: { message: "x" } }, false],
  ])("takes %o: %s", (reply, taken) => {
    expect(isOdbPreviewWorkerReply(reply)).toBe(taken);
  });
});

describe("requestOdbPreview", () => {
  const file = new File([], "job.zip");
  const result = { count: 0 } as OdbPreviewResult;

  it("logs stages and resolves with the result, removing its listeners", async () => {
    const logs: string[] = [];
    const worker = new FakeWorker((_m, reply) => {
      reply({ type: "ODB_PREVIEW_STAGE", stage: "read-bytes", message: "Reading file bytes...", progress: 5 });
      reply({ type: "ODB_PREVIEW_DONE", data: result });
    });
    const removed = vi.spyOn(worker, "removeEventListener");
    await expect(requestOdbPreview(worker, file, "auto", (m) => logs.push(m))).resolves.toBe(result);
    expect(worker.posted).toEqual([{ type: "PARSE_ODB_PREVIEW", file, rotationMode: "auto" }]);
    expect(logs).toEqual(["[ODB] Reading file bytes..."]);
    expect(removed.mock.calls.map((c) => c[0])).toEqual(["message", "error", "messageerror"]);
  });

  it.each([
    ["an error reply", (w: FakeWorker) => w.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_ERROR", error: "bad zip" } })), "bad zip"],
    ["an empty result", (w: FakeWorker) => w.dispatchEvent(new MessageEvent("message", { data: { type: "ODB_PREVIEW_DONE" } })), "ODB preview worker returned empty result"],
    ["a worker that died", (w: FakeWorker) => w.dispatchEvent(Object.assign(new Event("error"), { message: "out of memory" })), "ODB preview worker failed: out of memory"],
    ["an unreadable message", (w: FakeWorker) => w.dispatchEvent(new MessageEvent("messageerror")), "ODB preview worker sent a message that could not be read"],
  ])("fails on %s", async (_name, act, message) => {
    const worker = new FakeWorker();
    const pending = requestOdbPreview(worker, file, "raw", () => {});
    act(worker);
    await expect(pending).rejects.toThrow(message);
  });

  it("fails with the archive's code when the reply carries one, and with none when it does not", async () => {
    const failing = (data: unknown) => {
      const worker = new FakeWorker();
      const pending = requestOdbPreview(worker, file, "raw", () => {});
      worker.dispatchEvent(new MessageEvent("message", { data }));
      return pending.catch((e: unknown) => e);
    };
    const message = "Not a readable zip archive: it is damaged or cut short (data ends at byte 9).";
    const coded = await failing({ type: "ODB_PREVIEW_ERROR", error: message, code: "DAMAGED", summary: "Not a readable zip archive: it is damaged or cut short." });
    expect(coded).toBeInstanceOf(ArchiveReadError);
    expect(coded).toMatchObject({ code: "DAMAGED", message, summary: "Not a readable zip archive: it is damaged or cut short." });
    const plain = await failing({ type: "ODB_PREVIEW_ERROR", error: "Unsupported archive format: job.rar" });
    expect(plain).not.toBeInstanceOf(ArchiveReadError);
    expect(plain).toMatchObject({ message: "Unsupported archive format: job.rar" });
  });

  it("fails without a worker", async () => {
    await expect(requestOdbPreview(null, file, "raw", () => {})).rejects.toThrow("ODB preview worker not initialized");
  });
});
