// One member of an ODB++ job archive and the options of reading one.
import { ArchiveReadError } from "./failure";

/** One regular file of an archive, in the container's order. */
export interface ArchiveEntry {
  /** Forward slashes; one leading "./" removed; otherwise as the archive names it. */
  path: string;
  /** The member's bytes; from a tgz, a view into the archive's inflated stream. Never written to. */
  data: Uint8Array;
  /** Permission bits (TAR only). */
  mode?: number;
  /** Modification time in whole seconds since 1970 (TAR only). */
  mtime?: number;
}

/** Progress of one reading step: a stage id, a line for the log and a percent for the bar. */
export type ArchiveStageCallback = (stage: string, message: string, percent: number) => void;

/** Caps that keep a hostile or broken archive from exhausting the worker's memory. */
export interface ArchiveLimits {
  /** Largest total of member bytes after inflation. */
  maxInflatedBytes: number;
  /** Largest number of members (every header counts, directories included). */
  maxEntries: number;
}

// A real ODB++ job of a large board unpacks to a few hundred MB and a few thousand members.
export const DEFAULT_ARCHIVE_LIMITS: ArchiveLimits = {
  maxInflatedBytes: 1024 * 1024 * 1024,
  maxEntries: 200_000,
};

export interface ReadArchiveOptions {
  onStage?: ArchiveStageCallback;
  limits?: Partial<ArchiveLimits>;
  /**
   * The members whose bytes the caller will read; the others are still listed, with no bytes.
   * A large job's copper layers then never sit in memory twice, and zip members are not inflated.
   */
  select?: (path: string) => boolean;
  /**
   * The members packed by the `compress` tool (a ".Z" suffix) to hand over expanded, by the path
   * they have without the suffix; every selected one when not given.
   */
  uncompress?: (plainPath: string) => boolean;
  /** Told of what the reader skipped or found amiss but read past (see `ArchiveWarningKind`). */
  onWarning?: ArchiveWarningCallback;
}

/**
 * What a warning is about: bytes after the data or after an unreadable header ("trailing-data"),
 * a member left out for its name ("member-skipped"), a zip whose end record's member count
 * disagrees with its file table ("count-mismatch").
 */
export type ArchiveWarningKind = "trailing-data" | "member-skipped" | "count-mismatch";

export type ArchiveWarningCallback = (message: string, kind: ArchiveWarningKind) => void;

/** The data of a member the caller did not select. */
export const UNREAD_MEMBER = new Uint8Array(0);

/** The part of a browser `File` the reader needs. */
export interface ArchiveFile {
  name: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export function resolveLimits(limits: Partial<ArchiveLimits> | undefined): ArchiveLimits {
  return { ...DEFAULT_ARCHIVE_LIMITS, ...(limits ?? {}) };
}

export function tooLargeError(limits: ArchiveLimits): ArchiveReadError {
  return new ArchiveReadError(
    "TOO_LARGE",
    `Archive is too large: it unpacks to more than ${limits.maxInflatedBytes.toLocaleString()} bytes.`,
  );
}

export function tooManyEntriesError(limits: ArchiveLimits): ArchiveReadError {
  return new ArchiveReadError("TOO_MANY_MEMBERS", `Archive has too many members: more than ${limits.maxEntries.toLocaleString()}.`);
}

/** Backslashes become "/", and one leading "./" goes. */
export function normalizeEntryPath(path: string): string {
  const slashed = path.replace(/\\/g, "/");
  return slashed.startsWith("./") ? slashed.slice(2) : slashed;
}

// C0 controls and DEL. Zip and tar tools cut a name at its NUL (so `features\0.bak` extracts over
// `features`), and the other control bytes break the lines and records the name is written into.
// C1 controls are left alone: a Latin-1 reading of a Windows code-page name gives them.
const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;
const CONTROL_CHARACTERS = /[\u0000-\u001f\u007f]/g;

/** Whether a member name holds a NUL or another control character. */
export function hasControlCharacter(name: string): boolean {
  return CONTROL_CHARACTER.test(name);
}

/** A member name fit for a message: control characters as `\xNN`, the length cut. */
export function printableName(name: string, max = 200): string {
  const shown = name.replace(CONTROL_CHARACTERS, (c) => `\\x${c.charCodeAt(0).toString(16).padStart(2, "0")}`);
  return shown.length > max ? `${shown.slice(0, max)}...` : shown;
}

/** The warning of a member left out because its name holds a control character. */
export function controlNameWarning(name: string): string {
  return `The member "${printableName(name)}" was skipped: its name holds a NUL or control character, which other tools cut or misread.`;
}
