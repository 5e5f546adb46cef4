// The ways an archive can fail to read through a fault of its own (not of this code): each has a
// code that callers decide by, and the text the user is shown, which names what is wrong.

/**
 * - "UNSUPPORTED_FORMAT": neither the bytes nor the name say zip, gzip or TAR.
 * - "DAMAGED": the container, or a zip member's packed data, does not read: damaged, cut short,
 *   or not of the kind it claims.
 * - "MEMBER_CUT_SHORT": a TAR member ends before the size its header states.
 * - "MEMBER_UNSUPPORTED": a zip member is encrypted, or packed by a method that is not read.
 * - "TOO_LARGE": the members unpack past the size limit.
 * - "TOO_MANY_MEMBERS": the archive holds more members than the member limit.
 */
export type ArchiveFailureCode =
  | "UNSUPPORTED_FORMAT"
  | "DAMAGED"
  | "MEMBER_CUT_SHORT"
  | "MEMBER_UNSUPPORTED"
  | "TOO_LARGE"
  | "TOO_MANY_MEMBERS";

const CODES: ReadonlySet<string> = new Set<ArchiveFailureCode>([
  "UNSUPPORTED_FORMAT",
  "DAMAGED",
  "MEMBER_CUT_SHORT",
  "MEMBER_UNSUPPORTED",
  "TOO_LARGE",
  "TOO_MANY_MEMBERS",
]);

export function isArchiveFailureCode(x: unknown): x is ArchiveFailureCode {
  return typeof x === "string" && CODES.has(x);
}

/** Why an archive was not read. */
export interface ArchiveFailure {
  code: ArchiveFailureCode;
  /** The whole text, for the log: the summary, and the reader's detail in closing parentheses. */
  message: string;
  /** The text for the user: what is wrong, without the reader's detail (a decompressor's words, an offset). */
  summary: string;
}

/**
 * The one error the readers throw for an archive that is at fault. They fail from deep inside
 * their loops and streams, and every caller fails its whole task with them, so they throw;
 * callers tell the failures apart by `code`, never by the text. Anything else thrown is a fault
 * of the code (or of the browser), not of the archive.
 */
export class ArchiveReadError extends Error implements ArchiveFailure {
  readonly code: ArchiveFailureCode;
  readonly summary: string;
  /** `detail`, when given, goes in parentheses before the full stop that ends `summary`. */
  constructor(code: ArchiveFailureCode, summary: string, detail?: string) {
    super(detail === undefined ? summary : `${summary.slice(0, -1)} (${detail}).`);
    this.code = code;
    this.summary = summary;
  }

  /** The error of a failure that crossed between threads as its parts. */
  static of(failure: ArchiveFailure): ArchiveReadError {
    const e = new ArchiveReadError(failure.code, failure.summary);
    e.message = failure.message;
    return e;
  }
}

/** The archive's failure a thrown value is, or null when it is none. */
export function archiveFailureOf(e: unknown): ArchiveFailure | null {
  return e instanceof ArchiveReadError ? { code: e.code, message: e.message, summary: e.summary } : null;
}
