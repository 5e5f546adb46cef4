// @vitest-environment jsdom
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { useIdfImport } from "@/import/idf/useIdfImport";
import { createEmptyPcbProject } from "@/project/create";
import { createInitialWorkspaceFields, thicknessReadFor, useWorkspaceStore, type NamedTextFile } from "@/project/store";

const store = useWorkspaceStore;
const noop = () => {};

// The board-file side of the home page: the pre-read as the page wires it to the store.
function useHomeBoardFile() {
  const emnFile = useWorkspaceStore((s) => s.emnFile);
  useIdfImport({
    emnFile,
    setThickness: store.getState().setPreReadThickness,
    thicknessReadFor: thicknessReadFor(store.getState()),
    clearDiagnosticsDialogData: noop,
    addLog: noop,
    resetProjectLifecycleState: async () => {},
  });
}

// A board arrives as an import of its board file, or with no board file as an opened project.
function loadBoard(file: NamedTextFile | null) {
  if (file) store.getState().loadImportedBoard({ project: createEmptyPcbProject(), fileName: file.name, files: { emnFile: file, empFile: null } });
  else store.getState().loadOpenedProject(createEmptyPcbProject(), "board.brevix");
}

let reads = 0;
function boardFile(thicknessMm: string): NamedTextFile {
  const text = [".HEADER", 'BOARD_FILE 3.0 "t" 2026/01/01.00:00:00 1', "board MM", ".END_HEADER", ".BOARD_OUTLINE", thicknessMm, "0 0 0 0", ".END_BOARD_OUTLINE"].join("\n");
  return {
    name: "board.emn",
    text: async () => {
      reads += 1;
      return text;
    },
  };
}

// The board file's reader loads after Home's first frame; here it has loaded, as it has by the
// time a user imports or comes back.
beforeAll(async () => {
  await import("@/import/idf/project");
});
beforeEach(() => {
  store.setState(createInitialWorkspaceFields());
  store.getState().setPcbProject(createEmptyPcbProject());
});
afterEach(cleanup);

describe("the board thickness on a return to the home page", () => {
  it.each([
    ["an imported IDF board", boardFile("1.6"), "1.6"],
    ["an opened project", null, ""],
  ])("%s keeps the thickness the user set; a new board file is read", async (_, file, read) => {
    loadBoard(file);
    const first = renderHook(useHomeBoardFile);
    await waitFor(() => expect(store.getState().thickness).toBe(read));
    store.getState().setUserThicknessMm(2);
    first.unmount();
    const readsBefore = reads;

    // Library page and back.
    renderHook(useHomeBoardFile);
    await new Promise((r) => setTimeout(r, 50));
    expect(store.getState().thickness).toBe("2");
    expect(store.getState().pcbProject!.board.thicknessMm).toBe(2);
    expect(reads).toBe(readsBefore);

    const next = boardFile("0.8");
    loadBoard(next);
    await waitFor(() => expect(store.getState().thickness).toBe("0.8"));
  });
});

describe("the thickness text once the board file has gone", () => {
  const thick = (mm: number) => {
    const project = createEmptyPcbProject();
    project.board.thicknessMm = mm;
    return project;
  };
  const archiveSide = { archive: new File([], "job.tgz"), stackup: null, explicitThicknessMm: 1.2, diagnostics: {}, diagnosticsMetadata: {} };
  it.each([
    { name: "an opened project keeps its own", next: () => store.getState().loadOpenedProject(thick(2), "b.brevix"), text: "2" },
    {
      name: "an ODB++ board keeps its archive's",
      next: () => store.getState().loadImportedBoard({ project: thick(1.2), fileName: "job.tgz", files: { emnFile: null, empFile: null }, thicknessText: "1.2", odb: archiveSide }),
      text: "1.2",
    },
  ])("$name, not the emptied text of the board file before it", async ({ next, text }) => {
    loadBoard(boardFile("1.6"));
    renderHook(useHomeBoardFile);
    await waitFor(() => expect(store.getState().thickness).toBe("1.6"));
    next();
    await new Promise((r) => setTimeout(r, 50));
    expect(store.getState().thickness).toBe(text);
  });
});
