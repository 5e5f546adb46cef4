// The messages between the page and the ODB++ preview worker. One request at a time: the
// protocol carries no request id, so every reply goes to the one outstanding request.
import type { ArchiveFile } from "@/import/archive";
// The failure module alone: the page loads this protocol, and must not load the readers with it.
import { archiveFailureOf, isArchiveFailureCode, type ArchiveFailureCode } from "@/import/archive/failure";
import { errorText } from "@/shell/errorText";
import type { OdbPreviewResult, OdbPreviewStage, OdbRotationMode } from "../domain/diagnostics";
import { packComponents, type PackedComponents } from "./packedComponents";
import type { ParseOdbPreviewOptions } from "./preview";

/**
 * An archive already read into memory (through the host's file commands): its bytes are handed
 * over to the worker, which saves passing them through a browser file object.
 */
export interface OdbArchiveBytes {
  name: string;
  bytes: ArrayBuffer;
}

export interface OdbPreviewWorkerMessage {
  type: "PARSE_ODB_PREVIEW";
  file: ArchiveFile | OdbArchiveBytes;
  rotationMode?: OdbRotationMode;
}

/** `at`: when the worker sent the reply (Unix ms), for the page's timeline of the import. */
export type OdbPreviewWorkerReply =
  | { type: "ODB_PREVIEW_STAGE"; stage: OdbPreviewStage; message: string; progress: number; at?: number }
  | {
      type: "ODB_PREVIEW_DONE";
      /** With `packedComponents`, its `components` is empty: they are in the columns. */
      data: OdbPreviewResult;
      packedComponents?: PackedComponents;
      at?: number;
    }
  /**
   * `code` and `summary` (the text without the reader's detail): present when the archive itself
   * is at fault, so the page decides by the code, never by the text.
   */
  | { type: "ODB_PREVIEW_ERROR"; error: string; code?: ArchiveFailureCode; summary?: string };

/** The worker's first message, sent once its script has run (Unix ms). */
export interface OdbPreviewWorkerReady {
  type: "ODB_PREVIEW_READY";
  at: number;
}

/** The clock of the replies' `at`, the same in the worker and the page. */
export function unixNow(): number {
  return performance.timeOrigin + performance.now();
}

const ROTATION_MODES = new Set(["raw", "cw", "auto"]);

function isArchiveFile(x: unknown): x is ArchiveFile | OdbArchiveBytes {
  const file = x as Record<string, unknown> | null | undefined;
  if (typeof file !== "object" || file === null || typeof file.name !== "string") return false;
  return typeof file.arrayBuffer === "function" || file.bytes instanceof ArrayBuffer;
}

function asArchiveFile(file: ArchiveFile | OdbArchiveBytes): ArchiveFile {
  // A browser file has a bytes() method of its own: only an ArrayBuffer marks the handed-over form.
  const bytes = (file as Partial<OdbArchiveBytes>).bytes;
  if (!(bytes instanceof ArrayBuffer)) return file as ArchiveFile;
  const { name } = file;
  return { name, arrayBuffer: async () => bytes };
}

/**
 * Why a message of the request type cannot be served, or null when it can. Every request is
 * answered: one the worker cannot serve gets an error reply, or the page would wait for ever.
 */
export function previewRequestProblem(m: Record<string, unknown>): string | null {
  if (!isArchiveFile(m.file)) return "ODB preview request carries no archive file";
  if (m.rotationMode !== undefined && !ROTATION_MODES.has(m.rotationMode as string)) {
    return `Unknown rotation mode: ${String(m.rotationMode)}`;
  }
  return null;
}

export function isOdbPreviewWorkerReply(x: unknown): x is OdbPreviewWorkerReply {
  if (typeof x !== "object" || x === null) return false;
  const reply = x as { type?: unknown; error?: unknown; code?: unknown; summary?: unknown };
  if (reply.type === "ODB_PREVIEW_ERROR") {
    if (typeof reply.error !== "string") return false;
    return reply.code === undefined ? reply.summary === undefined : isArchiveFailureCode(reply.code) && typeof reply.summary === "string";
  }
  return reply.type === "ODB_PREVIEW_STAGE" || reply.type === "ODB_PREVIEW_DONE";
}

export type PreviewParser = (file: ArchiveFile, options: ParseOdbPreviewOptions) => Promise<OdbPreviewResult>;

/**
 * Answers one message the worker received: stage replies while parsing, then one done or error
 * reply, the done reply's components in columns (packedComponents) whenever they fit. A request the worker cannot serve (no file, an unknown rotation mode) gets an error
 * reply; a message of another type is ignored and gets no reply.
 */
export async function handlePreviewMessage(
  data: unknown,
  post: (reply: OdbPreviewWorkerReply, transfer?: Transferable[]) => void,
  parse: PreviewParser,
): Promise<void> {
  if (typeof data !== "object" || data === null || (data as { type?: unknown }).type !== "PARSE_ODB_PREVIEW") return;
  const problem = previewRequestProblem(data as Record<string, unknown>);
  if (problem !== null) {
    post({ type: "ODB_PREVIEW_ERROR", error: problem });
    return;
  }
  const request = data as OdbPreviewWorkerMessage;
  try {
    const result = await parse(asArchiveFile(request.file), {
      rotationMode: request.rotationMode ?? "raw",
      onStage: (stage, message, progress) => post({ type: "ODB_PREVIEW_STAGE", stage, message, progress, at: unixNow() }),
    });
    const columns = packComponents(result.components);
    if (columns) {
      post({ type: "ODB_PREVIEW_DONE", data: { ...result, components: [] }, packedComponents: columns.packed, at: unixNow() }, columns.transfer);
    } else {
      post({ type: "ODB_PREVIEW_DONE", data: result, at: unixNow() });
    }
  } catch (e) {
    const failure = archiveFailureOf(e);
    post(
      failure
        ? { type: "ODB_PREVIEW_ERROR", error: failure.message, code: failure.code, summary: failure.summary }
        : { type: "ODB_PREVIEW_ERROR", error: errorText(e) },
    );
  }
}
