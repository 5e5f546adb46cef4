// The library records a board's matching needs, asked for by the board's match keys: the host
// answers only the parts whose number matches one, and how many parts the library holds, so an
// import against a library of a million parts carries a few hundred records, not all of them.
import { isPartList } from "@/project/libraryRecordGuards";
import type { PartRecord } from "@/project/libraryRecords";
import type { PcbProject } from "@/project/types";
import { invokeNative } from "@/shell/bridge";
import { type Guard, isNumber, recordOf } from "@/shell/guards";

import { normalizeMatchKey } from "./matching";

export interface BoardLibraryParts {
  libraryCount: number;
  parts: PartRecord[];
}

const isBoardLibraryParts: Guard<BoardLibraryParts> = recordOf({ libraryCount: isNumber, parts: isPartList });

/** The match keys of the project's part numbers, each once, none empty. */
export function boardMatchKeys(project: PcbProject): string[] {
  const keys = new Set<string>();
  for (const id of Object.keys(project.parts)) {
    const key = normalizeMatchKey(project.parts[id].partNumber);
    if (key !== "") keys.add(key);
  }
  return [...keys];
}

/** The library's parts whose match key is one of `keys`, and the library's size. */
export async function getLibraryPartsForKeys(keys: string[]): Promise<BoardLibraryParts> {
  const { libraryCount, parts } = await invokeNative("db_match_parts", isBoardLibraryParts, { keys });
  return { libraryCount, parts };
}
