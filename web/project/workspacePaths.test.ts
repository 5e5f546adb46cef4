import { describe, expect, it } from "vitest";

import { displayProjectPath, duplicateSuggestion, ensureBrevixExtension, siblingProjectPath, splitTags } from "./workspacePaths";

describe("workspace page path rules", () => {
  it.each([
    ["C:/x/a.brevix", "b.brevix", "C:/x/b.brevix"],
    ["a.brevix", "b.brevix", "b.brevix"],
    ["C:\\x/a.brevix", "b.brevix", "C:\\x\\b.brevix"],
    ["/home/ana/boards/a.brevix", "sub/b.brevix", "/home/ana/boards/sub/b.brevix"],
  ])("siblingProjectPath(%s, %s) is %s", (path, name, expected) => {
    expect(siblingProjectPath(path, name)).toBe(expected);
  });

  it.each([
    ["\\\\?\\UNC\\server\\share\\p.brevix", "\\\\server\\share\\p.brevix"],
    ["\\\\?\\C:\\p\\a.brevix", "C:\\p\\a.brevix"],
    ["/home/ana/a.brevix", "/home/ana/a.brevix"],
  ])("displayProjectPath(%s) is %s", (path, expected) => {
    expect(displayProjectPath(path)).toBe(expected);
  });

  it("adds the extension only when missing, in any letter case", () => {
    expect(["", "Board", "Board.BREVIX", "a.brevix"].map(ensureBrevixExtension)).toEqual(["", "Board.brevix", "Board.BREVIX", "a.brevix"]);
    expect(duplicateSuggestion("/x/Board.BREVIX")).toBe("Board_copy.brevix");
  });

  it("keeps only trimmed, non-empty tags in order", () => {
    expect(splitTags(" a , b,, c ")).toEqual(["a", "b", "c"]);
    expect(splitTags(" , ,")).toEqual([]);
  });
});
