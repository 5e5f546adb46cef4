// The board file header: the file record (BOARD_FILE, IDF version, source tool, date, file
// version) and the board record (board name, unit word).

import { splitFields } from "./fields";

export interface IdfHeaderInfo {
  version?: string;
  creationTool?: string;
  date?: string;
  unit?: string;
}

const QUOTED_FILE_RECORD = /^BOARD_FILE\s+(\S+)\s+"([^"]+)"\s+(\S+)(?:\s+\d+)?$/i;
const QUOTED_FILE_RECORD_START = /^BOARD_FILE\s+(\S+)\s+"([^"]+)"/i;
const QUOTED_BOARD_RECORD = /"[^"]+"\s+([A-Za-z]+)$/;
const BARE_BOARD_RECORD = /\S\s+([A-Za-z]+)$/;
const DIGITS = /^\d+$/;

function isFileRecord(trimmed: string): boolean {
  return trimmed.toUpperCase().startsWith("BOARD_FILE");
}

function trimmedLines(lines: readonly string[] | undefined | null): string[] {
  const out: string[] = [];
  for (const line of lines ?? []) {
    const trimmed = line.trim();
    if (trimmed !== "") out.push(trimmed);
  }
  return out;
}

/** Version, tool and date of a BOARD_FILE record; the tool may be quoted or, in IDF 3.0, bare. */
function readFileRecord(trimmed: string): Pick<IdfHeaderInfo, "version" | "creationTool" | "date"> {
  if (trimmed.includes('"')) {
    const full = QUOTED_FILE_RECORD.exec(trimmed);
    if (full !== null) return { version: full[1], creationTool: full[2], date: full[3] };
    const start = QUOTED_FILE_RECORD_START.exec(trimmed);
    if (start !== null) return { version: start[1], creationTool: start[2] };
    return {};
  }
  const f = splitFields(trimmed);
  if (f[0].toUpperCase() !== "BOARD_FILE") return {};
  if (f.length === 3) return { version: f[1], creationTool: f[2] };
  if (f.length === 4 || (f.length === 5 && DIGITS.test(f[4]))) return { version: f[1], creationTool: f[2], date: f[3] };
  return {};
}

/** The unit word ending a board record, upper-cased; the board name may be quoted or bare. */
function readBoardRecordUnit(trimmed: string): string | undefined {
  // A line holding quotes is read by them alone, so a quoted file reads as it always has.
  const m = (trimmed.includes('"') ? QUOTED_BOARD_RECORD : BARE_BOARD_RECORD).exec(trimmed);
  return m === null ? undefined : m[1].toUpperCase();
}

/** The unit word of the first header line (other than the file record) that ends with one. */
export function readIdfUnitWord(headerLines: readonly string[] | undefined | null): string | undefined {
  for (const trimmed of trimmedLines(headerLines)) {
    if (isFileRecord(trimmed)) continue;
    const unit = readBoardRecordUnit(trimmed);
    if (unit !== undefined) return unit;
  }
  return undefined;
}

/** Whether the header holds a file record naming the file a board file (BOARD_FILE). */
export function hasBoardFileRecord(headerLines: readonly string[] | undefined | null): boolean {
  for (const trimmed of trimmedLines(headerLines)) if (isFileRecord(trimmed)) return true;
  return false;
}

/** The first field after BOARD_FILE on the last file record that has one. */
export function readIdfVersion(headerLines: readonly string[] | undefined | null): string | undefined {
  let version: string | undefined;
  for (const trimmed of trimmedLines(headerLines)) {
    if (!isFileRecord(trimmed)) continue;
    const f = splitFields(trimmed);
    if (f.length >= 2) version = f[1];
  }
  return version;
}

/** What the diagnostics report shows of the header; later file records overwrite earlier ones. */
export function readIdfHeaderInfo(headerLines: readonly string[] | undefined | null): IdfHeaderInfo {
  const info: IdfHeaderInfo = {};
  for (const trimmed of trimmedLines(headerLines)) {
    if (isFileRecord(trimmed)) {
      Object.assign(info, readFileRecord(trimmed));
    } else if (info.unit === undefined) {
      const unit = readBoardRecordUnit(trimmed);
      if (unit !== undefined) info.unit = unit;
    }
  }
  return info;
}
