import { describe, expect, it, vi } from "vitest";

vi.mock("@/shell/toast", () => ({ toast: { error: vi.fn(), success: vi.fn() } }));
// A desktop host in which no saved archive exists any more.
vi.mock("@/shell/bridge", async (original) => ({ ...(await original<object>()), isDesktopHost: () => true, pathExists: async () => false }));

import { encodeText } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { odbArchive } from "@/import/odb/__fixtures__/archive";
import { TWO_STEP_JOB } from "@/import/odb/__fixtures__/twoSteps";
import { createEmptyPcbProject } from "@/project/create";
import type { PartRecord } from "@/project/libraryRecords";

import { toast } from "@/shell/toast";
import { exportMaterialMapFromCanonicalProject } from "../layerMap/materialMap";
import { resolveOdbArchiveForExport, type OdbArchiveHost } from "../layerMap/odbArchive";
import { handleExportOdb, type OdbExportActionInput } from "./odbExportAction";
import { runBusyNoting } from "@/testing/runBusy";

function harness(overrides: Partial<OdbExportActionInput>) {
  const events: string[] = [];
  const input: OdbExportActionInput = {
    project: createEmptyPcbProject(),
    loadedOdbFile: null,
    odbStackup: null,
    runBusy: runBusyNoting((b) => events.push(`busy ${b}`)),
    setProgress: (p) => events.push(`progress ${p}`),
    addLog: (m, l) => events.push(`${l}: ${m}`),
    lookUpParts: async () => [],
    download: (_b, name) => events.push(`download ${name}`),
    ...overrides,
  };
  return { input, events };
}

describe("Export ODB++ on the Home page", () => {
  it.each([
    ["no project", { project: null }, "error: No project data available for ODB++ export."],
    ["no archive", {}, "error: Please import an ODB++ archive first, or reopen a project with a saved ODB source path."],
  ])("stops with one log line for %s", async (_name, overrides, line) => {
    const { input, events } = harness(overrides);
    await handleExportOdb(input);
    expect(events).toEqual([line]);
  });

  it("says that the saved archive is gone, in this export and in the layer material map", async () => {
    const project = createEmptyPcbProject();
    project.metadata.odbSourcePath = "/jobs/gone.tgz";
    const gone = "The ODB++ archive of this board is not found any more: /jobs/gone.tgz";
    const { input, events } = harness({ project });
    await handleExportOdb(input);
    expect(events).toEqual([`error: ODB++ export error: ${gone}`]);
    expect(toast.error).toHaveBeenCalledWith("ODB++ export failed", { description: gone });
    const told: string[] = [];
    const map = await exportMaterialMapFromCanonicalProject({ project, onArchiveMissing: (m) => told.push(m) });
    expect(told).toEqual([gone]);
    expect(map.filename).toBe("project_layer_map.zip");
  });

  it("re-packs the loaded archive with its progress steps", async () => {
    const bytes = await writeArchive([{ path: "job/steps/pcb/eda/data", data: encodeText("CMP 0 0 0 0 N U1 P\n") }], "job.zip");
    const loadedOdbFile = new File([bytes as Uint8Array<ArrayBuffer>], "job.zip");
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { input, events } = harness({ loadedOdbFile });
    await handleExportOdb(input);
    expect(events).toEqual([
      "busy true",
      "progress 10",
      "info: Exporting ODB++: job.zip",
      "progress 70",
      "download job_floefd_odbpp.zip",
      "progress 100",
      "success: ODB++ exported and downloaded (0 thermal injections).",
      "busy false",
    ]);
  });

  it("re-packs the components of the step the board was imported from", async () => {
    const project = createEmptyPcbProject();
    // Not the step the import would choose: the stored one decides.
    project.metadata.odbStep = "PCB_B";
    const lookUpParts = async () => [{ partNumber: "SOT23", packageType: null, rjb: 5, rjc: null } as PartRecord];
    const { input, events } = harness({ project, loadedOdbFile: await odbArchive(TWO_STEP_JOB, "two.tgz"), lookUpParts });
    await handleExportOdb(input);
    expect(events).toContain("success: ODB++ exported and downloaded (1 thermal injections).");
  });
});

describe("finding the ODB++ archive of a project", () => {
  const host = (exists: boolean, desktop = true): OdbArchiveHost => ({
    isDesktopHost: () => desktop,
    pathExists: async () => exists,
    readBinaryFile: async () => Uint8Array.from([1, 2, 3]),
  });
  const project = () => {
    const p = createEmptyPcbProject();
    p.metadata.odbSourcePath = " /data/jobs/board.tgz ";
    return p;
  };

  it("reads the saved source path through the host, named by its last component", async () => {
    const archive = await resolveOdbArchiveForExport(project(), null, host(true));
    expect(archive?.name).toBe("board.tgz");
    expect(new Uint8Array(await archive!.arrayBuffer())).toEqual(Uint8Array.from([1, 2, 3]));
  });

  it("answers nothing in a plain browser, which cannot read the path", async () => {
    expect(await resolveOdbArchiveForExport(project(), null, host(true, false))).toBeNull();
  });

  it.each([
    ["a path that is gone", host(false), "The ODB++ archive of this board is not found any more: /data/jobs/board.tgz"],
    ["a failing host", { ...host(true), pathExists: async () => Promise.reject(new Error("denied")) }, "The ODB++ archive of this board cannot be read: /data/jobs/board.tgz (denied)"],
  ])("says so for %s instead of answering nothing", async (_name, h, message) => {
    await expect(resolveOdbArchiveForExport(project(), null, h)).rejects.toThrow(message);
  });
});
