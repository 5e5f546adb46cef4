import { describe, expect, it } from "vitest";
import { ArchiveReadError } from "@/import/archive";
import type { PartRecord } from "@/project/libraryRecords";
import type { ImportedBoard } from "@/project/store";
import type { PcbProject } from "@/project/types";
import type { OdbDiagnosticsMetadata, OdbPreviewComponent, OdbPreviewResult } from "../domain/diagnostics";
import { summarizeDiagnostics } from "../domain/diagnostics";
import { buildProjectFromOdbPreview, odbPartKey } from "./buildProject";
import { addHeightCoverageDiagnostic, countHeightCoverage } from "./heightCoverage";
import { runOdbImport, type OdbImportDeps } from "./runOdbImport";
import { runBusyNoting } from "@/testing/runBusy";

const component = (refDes: string, extra: Partial<OdbPreviewComponent> = {}): OdbPreviewComponent => ({
  packageType: "0603", partNumber: "P1", refDes, x: 1, y: 2, rotation: 0, side: "TOP", footprint: null, geometry: null, active: true, visible: true, ...extra,
});

const preview = (components: OdbPreviewComponent[], extra: Partial<OdbPreviewResult> = {}): OdbPreviewResult => ({
  components,
  boardOutline: [],
  boardSections: [],
  drilledHoles: [],
  pcbStats: { width: 0, height: 0, thickness: 0 },
  stackup: null,
  count: components.length,
  debug: {
    totalEntries: 5, placementCandidateCount: 1, matchedPlacementPaths: ["a"], extractedThickness: null, detectedUnit: "MM",
    rotationMode: "raw", rotationDecision: "auto:default->raw", diagnostics: summarizeDiagnostics([]),
  },
  ...extra,
});

describe("buildProjectFromOdbPreview", () => {
  it("shares a part by part number and package, and keys by reference designator when the package is empty", () => {
    const p = buildProjectFromOdbPreview(preview([component("R1"), component("R2"), component("R3", { packageType: "" }), component("", { partNumber: "P9" })]));
    expect(Object.keys(p.parts)).toEqual(["P1::0603", "P1::R3", "P9::0603"]);
    expect(Object.keys(p.instances)).toEqual(["R1", "R2", "R3", "P9"]);
    expect(p.parts["P1::R3"].packageType).toBe("P1");
    expect(odbPartKey(component("R7", { packageType: "" }))).toBe("P1::R7");
  });

  it("fills a part's height from a later component and builds a default stack-up", () => {
    const p = buildProjectFromOdbPreview(preview([component("R1"), component("R2", { height: 1.2 })], { pcbStats: { width: 1, height: 1, thickness: 1.6 } }));
    expect(p.parts["P1::0603"].heightMm).toBe(1.2);
    expect(p.board.thicknessMm).toBe(1.6);
    expect(p.board.stackup?.source).toBe("default");
  });
});

describe("height coverage", () => {
  it("adds one info issue counting parts and instances without a height", () => {
    const p = buildProjectFromOdbPreview(preview([component("R1", { partNumber: "A" }), component("R2", { partNumber: "A" }), component("R3", { partNumber: "B" }), component("R4", { partNumber: "B" }), component("R5", { partNumber: "B" }), component("U1", { partNumber: "C", height: 2 })]));
    const coverage = countHeightCoverage(p, new Set(["C::0603"]));
    expect(coverage).toEqual({ parts: { directParsed: 1, libraryOrDerived: 0, missing: 2 }, instances: { directParsed: 1, libraryOrDerived: 0, missing: 5 } });
    const summary = addHeightCoverageDiagnostic(summarizeDiagnostics([{ level: "warning", code: "X", message: "m" }]), coverage);
    expect(summary).toMatchObject({ total: 2, warningCount: 1, errorCount: 0 });
    expect(summary.issues[1]).toEqual({ level: "info", code: "HEIGHT_COVERAGE_MISSING", message: "Height missing for 2 part(s) and 5 instance(s)." });
    const covered = { parts: { directParsed: 1, libraryOrDerived: 0, missing: 0 }, instances: { directParsed: 0, libraryOrDerived: 0, missing: 3 } };
    expect(addHeightCoverageDiagnostic(summary, covered)).toBe(summary);
  });
});

function recordingDeps(result: OdbPreviewResult | Error, parts: PartRecord[] | Error = []) {
  const log: [string, string | undefined][] = [];
  const state: {
    project?: PcbProject | null; progress: number[]; processing: boolean[]; thickness?: string; metadata?: OdbDiagnosticsMetadata | null;
    importedFileName?: string | null; dialogCleared: number; libraryCounts: (number | null)[];
  } = { progress: [], processing: [], dialogCleared: 0, libraryCounts: [] };
  const store = {
    runBusy: runBusyNoting((v) => void state.processing.push(v)),
    setProgress: (v: number) => void state.progress.push(v),
    setLibraryCount: (n: number | null) => void state.libraryCounts.push(n),
    loadImportedBoard: (board: ImportedBoard) => {
      state.project = board.project;
      state.importedFileName = board.fileName;
      if (board.thicknessText !== undefined) state.thickness = board.thicknessText;
      state.metadata = (board.odb?.diagnosticsMetadata ?? null) as OdbDiagnosticsMetadata | null;
    },
  };
  const deps: OdbImportDeps = {
    requestPreview: async () => {
      if (result instanceof Error) throw result;
      return result;
    },
    getParts: async () => {
      if (parts instanceof Error) throw parts;
      return parts;
    },
    store: { getState: () => store },
    clearDiagnosticsDialogData: () => state.dialogCleared++,
    addLog: (m, l) => log.push([m, l]),
    resetProjectLifecycleState: async () => {},
    now: () => 1000,
  };
  return { deps, log, state };
}

describe("runOdbImport", () => {
  const file = new File([], "design.tgz");

  it("moves the progress through 10, 40, 60 and 100 and keeps the outline's size", async () => {
    const r = preview([component("R1", { x: 0 }), component("R2", { x: 40, y: 30 })], { pcbStats: { width: 100, height: 80, thickness: 1.6 } });
    const { deps, log, state } = recordingDeps(r, new Error("library down"));
    await runOdbImport(file, true, "auto", deps);
    expect(state.progress).toEqual([10, 40, 60, 100]);
    expect(state.processing).toEqual([true, false]);
    expect(state.thickness).toBe("1.6");
    expect(state.project!.board.stats).toEqual({ width: 100, height: 80 });
    expect(state.project!.metadata).toMatchObject({ sourceFormat: "odb", units: "MM", sourceFileName: "design.tgz", odbSourceFileName: "design.tgz" });
    expect(state.importedFileName).toBe("design.tgz");
    expect(state.dialogCleared).toBe(1);
    expect(state.metadata).toMatchObject({ diagnosticsRunAt: 1000, componentCount: 2, archiveEntryCount: 5, matchedPlacementFileCount: 1, rotationMode: "raw" });
    expect(log.map((l) => l[0])).toContain("ODB++ loaded. Use Tool -> Export ODB++ to process and download.");
    expect(log.map((l) => l[0])).not.toContainEqual(expect.stringMatching(/Thermal matching finished/));
  });

  it("uses the component spread only when the outline gave no size", async () => {
    const { deps, state } = recordingDeps(preview([component("R1", { x: 0, y: 5 }), component("R2", { x: 40, y: 5 })]));
    await runOdbImport(file, true, "raw", deps);
    expect(state.project!.board.stats).toEqual({ width: 40, height: 100 });
  });

  it("keeps the size at zero when the component spread is not a finite number", async () => {
    const { deps, state } = recordingDeps(preview([component("R1", { x: -1e308 }), component("R2", { x: 1e308 })]));
    await runOdbImport(file, true, "raw", deps);
    expect(state.project!.board.stats).toEqual({ width: 0, height: 0 });
  });

  it("logs the first ten issues and the rest as omitted", async () => {
    const issues = Array.from({ length: 12 }, (_, i) => ({ level: i === 0 ? ("error" as const) : ("warning" as const), code: `C${i}`, message: `m${i}` }));
    const r = preview([component("R1")]);
    r.debug.diagnostics = summarizeDiagnostics(issues);
    const { deps, log } = recordingDeps(r);
    await runOdbImport(file, false, "raw", deps);
    expect(log[1]).toEqual(["[ODB Parser] 11 warning(s), 1 error(s).", "error"]);
    expect(log[2]).toEqual(["[ODB Parser][ERROR][C0] m0", "error"]);
    expect(log[3]).toEqual(["[ODB Parser][WARN][C1] m1", "info"]);
    expect(log[12]).toEqual(["[ODB Parser] 2 more issue(s) omitted", "info"]);
  });

  it.each([
    ["errors, says so in a notice as well as the dialog", ["error", "error", "warning"], [["ODB++ import finished with errors", "design.tgz was imported with 2 errors: see Diagnostics."]]],
    ["warnings only, shows no notice", ["warning", "info"], []],
  ])("an import with %s", async (_name, levels, expected) => {
    const r = preview([component("R1")]);
    r.debug.diagnostics = summarizeDiagnostics(levels.map((level, i) => ({ level: level as "error" | "warning" | "info", code: `C${i}`, message: `m${i}` })));
    const { deps, state } = recordingDeps(r);
    const notices: [string, string][] = [];
    deps.notifyWarning = (title, description) => notices.push([title, description]);
    await runOdbImport(file, true, "raw", deps);
    expect(notices).toEqual(expected);
    expect(state.project).toBeDefined();
  });

  it("asks the library only for the board's match keys, never for all of it", async () => {
    const { deps, state } = recordingDeps(preview([component("R1", { partNumber: " 'Cap-1' " }), component("R2", { partNumber: "RES" })]));
    deps.getParts = async () => Promise.reject(new Error("the whole library was read"));
    const asked: string[][] = [];
    deps.matchParts = async (keys) => (asked.push(keys), { libraryCount: 100_000, parts: [{ id: 1, partNumber: "CAP-1", power: 0.25 } as PartRecord] });
    await runOdbImport(file, true, "raw", deps);
    expect(asked).toEqual([["cap-1", "res"]]);
    expect(state.libraryCounts).toEqual([100_000]);
    expect(state.project!.instances.R1).toMatchObject({ active: true, powerDissipationW: 0.25 });
    expect(state.project!.instances.R2.active).toBe(false);
  });

  it("logs a worker failure and switches processing off", async () => {
    const { deps, log, state } = recordingDeps(new Error("Unsupported archive format: a.rar"));
    await runOdbImport(file, true, "raw", deps);
    expect(log.at(-1)).toEqual(["ODB++ process error: Unsupported archive format: a.rar", "error"]);
    expect(state.processing).toEqual([true, false]);
    expect(state.project).toBeUndefined();
  });

  // The worker's failures reach the import as the page's side of the protocol throws them: the
  // archive's with its code (and its detail, for the log only), the worker's own without one.
  const TGZ_DAMAGED = "Not a readable tgz archive: it is damaged, cut short or not gzip data.";
  const ZIP_DAMAGED = "Not a readable zip archive: it is damaged or cut short.";
  const CRC = "Member odb/matrix/matrix is damaged: its content does not match its CRC-32 checksum.";
  const ENCRYPTED = "Member odb/a is encrypted; encrypted zip archives cannot be read.";
  it.each<[string, Error, string, string]>([
    ["board.rar", new ArchiveReadError("UNSUPPORTED_FORMAT", "Unsupported archive format: board.rar"), "Unsupported archive format: board.rar", "board.rar is not an ODB++ archive: choose a .zip, .tgz or .tar.gz file."],
    [
      "job.tgz",
      new ArchiveReadError("DAMAGED", TGZ_DAMAGED, "incorrect header check"),
      "Not a readable tgz archive: it is damaged, cut short or not gzip data (incorrect header check).",
      "job.tgz: Not a readable tgz archive: it is damaged, cut short or not gzip data.",
    ],
    [
      "job.zip",
      new ArchiveReadError("DAMAGED", ZIP_DAMAGED, "member odb/x: invalid distance too far back"),
      "Not a readable zip archive: it is damaged or cut short (member odb/x: invalid distance too far back).",
      "job.zip: Not a readable zip archive: it is damaged or cut short.",
    ],
    ["job.zip", new ArchiveReadError("DAMAGED", CRC), CRC, `job.zip: ${CRC}`],
    ["job.tgz", new ArchiveReadError("TOO_MANY_MEMBERS", "Archive has too many members: more than 200,000."), "Archive has too many members: more than 200,000.", "job.tgz: Archive has too many members: more than 200,000."],
    ["job.zip", new ArchiveReadError("MEMBER_UNSUPPORTED", ENCRYPTED), ENCRYPTED, `job.zip: ${ENCRYPTED}`],
    // Decided by the code, not the text: a failure of the worker that reads like the reader's is the worker's.
    ["board.rar", new Error("Unsupported archive format: board.rar"), "Unsupported archive format: board.rar", "board.rar: Unsupported archive format: board.rar"],
    ["job.tgz", new Error("ODB preview worker failed: out of memory"), "ODB preview worker failed: out of memory", "job.tgz: ODB preview worker failed: out of memory"],
  ])("a failed import of %s changes nothing it had and says why in a toast", async (name, thrown, error, toast) => {
    const { deps, log } = recordingDeps(thrown);
    const touched: string[] = [];
    const toasts: [string, string][] = [];
    for (const key of ["resetProjectLifecycleState", "clearDiagnosticsDialogData"] as const) {
      (deps as unknown as Record<string, () => void>)[key] = () => void touched.push(key);
    }
    const store = deps.store.getState();
    deps.store = { getState: () => ({ ...store, loadImportedBoard: () => void touched.push("loadImportedBoard") }) };
    deps.notifyError = (title, description) => toasts.push([title, description]);
    await runOdbImport(new File([], name), true, "auto", deps);
    // The open project stays bound to its file: nothing was cleared or unbound.
    expect(touched).toEqual([]);
    expect(toasts).toEqual([["ODB++ import failed", toast]]);
    expect(log.at(-1)).toEqual([`ODB++ process error: ${error}`, "error"]);
  });
});
