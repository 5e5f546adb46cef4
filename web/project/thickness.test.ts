import { describe, expect, it } from "vitest";

import { createEmptyPcbProject } from "./create";
import { effectiveThicknessMm, nextImportedThicknessText, padDialogThicknessText, parseDecimal, viaDialogThicknessText } from "./thickness";
import type { PcbProject } from "./types";

function board(thicknessMm: number, stackupTotal?: number): PcbProject {
  const p = createEmptyPcbProject();
  p.board.thicknessMm = thicknessMm;
  if (stackupTotal !== undefined) p.board.stackup = { source: "default", totalThickness: stackupTotal, layers: [], warnings: [] };
  return p;
}

describe("each reader's board thickness", () => {
  // One state per row, read by the three readers: where they part, they part on purpose.
  it.each([
    { name: "a typed value wins where it is read", typed: 2, project: board(1.6), text: "1.6", imported: "1.6", status: 2, via: "2", pad: "1.6" },
    { name: "the board's own comes next", typed: null, project: board(1.6), text: "", imported: "1.6", status: 1.6, via: "1.6", pad: "1.6" },
    { name: "only the status bar falls back to the stack-up", typed: null, project: board(0, 1.2), text: "", imported: "", status: 1.2, via: "", pad: "" },
    { name: "the dialogs fall back to the store's text", typed: null, project: board(0), text: "0.8", imported: "1.5", status: 0, via: "0.8", pad: "0.8" },
    { name: "a blank text gives way to the imported one", typed: null, project: board(0), text: "  ", imported: "1.5", status: 0, via: "1.5", pad: "1.5" },
    { name: "a text that is no number is offered by the pad dialog only", typed: null, project: board(0), text: "abc", imported: "", status: 0, via: "", pad: "abc" },
    { name: "without a project the text still serves the dialogs", typed: null, project: null, text: "1.6", imported: "", status: 0, via: "1.6", pad: "1.6" },
  ])("$name", ({ typed, project, text, imported, status, via, pad }) => {
    expect(effectiveThicknessMm(project, typed)).toBe(status);
    expect(viaDialogThicknessText({ userThicknessMm: typed, pcbProject: project, thickness: text }, imported)).toBe(via);
    expect(padDialogThicknessText(text, imported)).toBe(pad);
  });

  it.each([
    { previous: "", fileName: "a.emn", boardMm: 1.6, next: "1.6" },
    { previous: "1.6", fileName: null, boardMm: 2, next: "1.6" },
    { previous: "1.6", fileName: "a.emn", boardMm: 0, next: "1.6" },
    { previous: "", fileName: "a.emn", boardMm: undefined, next: "" },
    { previous: "", fileName: "a.emn", boardMm: Number.POSITIVE_INFINITY, next: "" },
  ])("the imported text after $fileName at $boardMm mm is '$next'", ({ previous, fileName, boardMm, next }) => {
    expect(nextImportedThicknessText(previous, fileName, boardMm)).toBe(next);
  });

  it.each([
    ["1.5", 1.5],
    [" .5 ", 0.5],
    ["1e1", 10],
    ["1,5", Number.NaN],
    ["0x10", Number.NaN],
    ["", Number.NaN],
  ])("reads the typed text %j as %d", (text, value) => {
    expect(parseDecimal(text)).toBe(value);
  });
});
