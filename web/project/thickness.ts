// Which board thickness each reader takes. The store holds one thickness text with the record of
// where it came from (`thicknessOrigin`: the board file, the archive with the thickness its text
// states, the opened project, or the user), the typed value `userThicknessMm` (until the next
// edit of the project) and the board's own `thicknessMm`; the home page keeps the text of the
// imported board's thickness. The readers take them in different orders on purpose, each written
// once here.
import { isPositiveNumber as positive } from "./numbers";
import type { PcbProject } from "./types";

/** A decimal number typed by the user; NaN when the text is not one. */
export function parseDecimal(text: string): number {
  const trimmed = text.trim();
  return /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/.test(trimmed) ? Number(trimmed) : Number.NaN;
}

/** The typed thickness, else the board's own; undefined when neither is above 0. */
function typedOrBoardThicknessMm(userThicknessMm: number | null, project: PcbProject | null): number | undefined {
  if (positive(userThicknessMm)) return userThicknessMm;
  const board = project?.board.thicknessMm;
  return positive(board) ? board : undefined;
}

/**
 * The thickness the status bar shows: typed, else the board's own, else the sum of its stack-up
 * (an ODB++ board often states no thickness of its own while its layers add up to one), else 0.
 */
export function effectiveThicknessMm(project: PcbProject | null, userThicknessMm: number | null): number {
  return typedOrBoardThicknessMm(userThicknessMm, project) ?? project?.board.stackup?.totalThickness ?? 0;
}

/**
 * The thermal pad dialog's PCB thickness: the store's text, else the imported board's text, else
 * empty. Texts only, never the typed value: the store's text already follows every typed value,
 * and the dialog offers the thickness as the user last saw it written.
 */
export function padDialogThicknessText(thickness: string, importedThicknessText: string): string {
  return [thickness, importedThicknessText].find((t) => t.trim() !== "") ?? "";
}

/**
 * The thermal via dialog's thickness: typed, else the board's own, as the status bar; a board
 * without either falls back to the pad dialog's texts rather than the stack-up's sum, since the
 * via dialog writes its value back as the board's thickness. Empty when nothing is above 0.
 */
export function viaDialogThicknessText(
  state: { userThicknessMm: number | null; pcbProject: PcbProject | null; thickness: string },
  importedThicknessText: string,
): string {
  const candidate =
    typedOrBoardThicknessMm(state.userThicknessMm, state.pcbProject) ?? parseDecimal(padDialogThicknessText(state.thickness, importedThicknessText));
  return positive(candidate) ? String(candidate) : "";
}

/**
 * The home page's text of the imported board's thickness after a change of the file name or the
 * board's thickness: the thickness while a file is imported and it is above 0; else the text stays.
 */
export function nextImportedThicknessText(previous: string, importedFileName: string | null, boardThicknessMm: unknown): string {
  const value = Number(boardThicknessMm);
  return importedFileName && positive(value) ? String(value) : previous;
}
