// The page's side of the worker protocol: one request, its stage lines, and its one answer.
// A worker that dies (`error`) or sends an unreadable message (`messageerror`) fails the
// request instead of leaving the import waiting for ever.
import { ArchiveReadError } from "@/import/archive/failure";
import type { OdbPreviewResult, OdbRotationMode } from "../domain/diagnostics";
import { unpackComponents } from "../browser/packedComponents";
import { isOdbPreviewWorkerReply, type OdbPreviewWorkerMessage } from "../browser/workerProtocol";
import { markOdbImport } from "./importMarks";

export interface PreviewWorkerLike {
  addEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
  removeEventListener(type: "message" | "error" | "messageerror", listener: (event: Event) => void): void;
  postMessage(message: OdbPreviewWorkerMessage, transfer?: Transferable[]): void;
}

export type OdbLog = (message: string, level?: "info" | "success" | "error") => void;

/** The worker can serve no further request (it died, or it did not answer in time): replace it. */
export class OdbWorkerLostError extends Error {}

const MIB = 1024 * 1024;

/**
 * How long an import may take before it is ended: a minute, and a second more per MiB of
 * archive (a large board unpacks to a few hundred MB; the synthetic 10,000-part job takes 1 s).
 */
export function previewTimeLimitMs(archiveBytes: number): number {
  return 60_000 + Math.ceil(Math.max(0, archiveBytes) / MIB) * 1000;
}

export function requestOdbPreview(
  worker: PreviewWorkerLike | null | undefined,
  file: File,
  rotationMode: OdbRotationMode,
  addLog: OdbLog,
  timeLimitMs: number = previewTimeLimitMs(file.size),
  /** The archive's bytes when the page holds them already; handed over to the worker, which
   *  leaves them unusable in the page. */
  bytes?: Uint8Array,
): Promise<OdbPreviewResult> {
  if (!worker) return Promise.reject(new Error("ODB preview worker not initialized"));
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      stop();
      reject(new OdbWorkerLostError(`ODB++ import of ${file.name} did not finish within ${Math.round(timeLimitMs / 1000)} s and was stopped.`));
    }, timeLimitMs);
    const stop = () => {
      clearTimeout(timer);
      worker.removeEventListener("message", onMessage);
      worker.removeEventListener("error", onError);
      worker.removeEventListener("messageerror", onMessageError);
    };
    const onMessage = (event: Event) => {
      const reply = (event as MessageEvent).data;
      if (!isOdbPreviewWorkerReply(reply)) return;
      if (reply.type === "ODB_PREVIEW_STAGE") {
        markOdbImport(reply.stage, reply.at);
        addLog(`[ODB] ${reply.message}`, "info");
        return;
      }
      stop();
      if (reply.type === "ODB_PREVIEW_DONE") markOdbImport("result-posted", reply.at);
      markOdbImport("preview-answered");
      // The archive's failure crosses as its code and text; it is thrown again as the reader threw it.
      if (reply.type === "ODB_PREVIEW_ERROR") {
        const { code, summary, error } = reply;
        reject(code && summary !== undefined ? ArchiveReadError.of({ code, summary, message: error }) : new Error(error));
      } else if (!reply.data) reject(new Error("ODB preview worker returned empty result"));
      else if (!reply.packedComponents) resolve(reply.data);
      else {
        try {
          const components = unpackComponents(reply.packedComponents);
          markOdbImport("components-unpacked");
          resolve({ ...reply.data, components });
        } catch (e) {
          reject(e);
        }
      }
    };
    const onError = (event: Event) => {
      stop();
      const message = (event as ErrorEvent).message;
      reject(new OdbWorkerLostError(message ? `ODB preview worker failed: ${message}` : "ODB preview worker failed"));
    };
    const onMessageError = () => {
      stop();
      reject(new Error("ODB preview worker sent a message that could not be read"));
    };
    worker.addEventListener("message", onMessage);
    worker.addEventListener("error", onError);
    worker.addEventListener("messageerror", onMessageError);
    markOdbImport("request-posted");
    if (bytes) {
      // Handed over, not cloned: the page gives up its bytes (the file object keeps its own).
      const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength && bytes.buffer instanceof ArrayBuffer;
      const buffer = whole ? (bytes.buffer as ArrayBuffer) : bytes.slice().buffer;
      worker.postMessage({ type: "PARSE_ODB_PREVIEW", file: { name: file.name, bytes: buffer }, rotationMode }, [buffer]);
    } else {
      worker.postMessage({ type: "PARSE_ODB_PREVIEW", file, rotationMode });
    }
  });
}
