// The job matrix's board layers as every reader of the job sees them: the LAYER records read
// once (any case, comments skipped), with the fields the readers and the exports use.
import type { ArchiveEntry } from "@/import/archive";
import { findEntryByTail } from "./paths";
import { matrixLayerRecords } from "./stackup";

export interface OdbMatrixLayer {
  /** As the matrix spells it. */
  name: string;
  /** ROW as a number; NaN when absent or not a number. */
  row: number;
  /** Upper-cased. */
  type: string;
  /** A negative layer (a plane) is drawn by its clearances. */
  negative: boolean;
  /** The span of a drill or rout layer, lower-cased; empty when not given. */
  startName: string;
  endName: string;
  /** Every field of the record, keys upper-cased, values trimmed. */
  fields: ReadonlyMap<string, string>;
}

/** The job's matrix member: the first whose path is matrix/matrix, whole or after a "/". */
export function findOdbMatrix(entries: readonly ArchiveEntry[]): ArchiveEntry | undefined {
  return findEntryByTail(entries, "matrix/matrix");
}

/**
 * The matrix's layers of context BOARD that have a name, by lower-cased name (a later record of
 * the same name replaces an earlier one); empty without a matrix.
 */
export function readOdbBoardLayers(entries: readonly ArchiveEntry[]): Map<string, OdbMatrixLayer> {
  const layers = new Map<string, OdbMatrixLayer>();
  const matrix = findOdbMatrix(entries);
  if (!matrix) return layers;
  for (const fields of matrixLayerRecords(matrix)) {
    const name = fields.get("NAME") ?? "";
    if ((fields.get("CONTEXT") ?? "").toUpperCase() !== "BOARD" || name === "") continue;
    const row = fields.get("ROW");
    layers.set(name.toLowerCase(), {
      name,
      row: row !== undefined && row !== "" ? Number(row) : NaN,
      type: (fields.get("TYPE") ?? "").toUpperCase(),
      negative: (fields.get("POLARITY") ?? "").toUpperCase() === "NEGATIVE",
      startName: (fields.get("START_NAME") ?? "").toLowerCase(),
      endName: (fields.get("END_NAME") ?? "").toLowerCase(),
      fields,
    });
  }
  return layers;
}
