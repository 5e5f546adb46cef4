// An import through the real parse and the real store: an archive imports by what its bytes are,
// and one that holds no ODB++ job, or cannot be read, leaves the open project, its file and the
// settings alone.
import { gzip } from "pako";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { encodeText } from "@/import/archive";
import { buildUstarArchive, writeArchive } from "@/import/archive/write";
import { useWorkspaceStore } from "@/project/store";
import { createEmptyPcbProject } from "@/project/create";
import { entriesOf, SMALL_BOARD } from "../__fixtures__/archive";
import { parseOdbPreview } from "../browser/preview";
import { handlePreviewMessage } from "../browser/workerProtocol";
import type { OdbDiagnosticsSummary } from "../domain/diagnostics";
import { requestOdbPreview, type PreviewWorkerLike } from "./requestPreview";
import { runOdbImport, type OdbImportDeps } from "./runOdbImport";

function deps() {
  const log: string[] = [];
  const toasts: string[] = [];
  const settingsWrites: (string | null)[] = [];
  const d: OdbImportDeps = {
    requestPreview: (file, mode) => parseOdbPreview(file, { rotationMode: mode }),
    getParts: async () => [],
    store: useWorkspaceStore,
    clearDiagnosticsDialogData: () => {},
    addLog: (m) => void log.push(m),
    // What the page's lifecycle does: the binding goes, and the settings forget the active project.
    resetProjectLifecycleState: async () => {
      useWorkspaceStore.getState().setProjectFile(null);
      settingsWrites.push(null);
    },
    notifyError: (title, text) => void toasts.push(`${title}: ${text}`),
  };
  return { d, log, toasts, settingsWrites };
}

const OPEN = { path: "/home/u/boards/open.tbk", savedSignature: "sig-1" };
// What the last ODB++ import left beside the open board.
const LAST_ARCHIVE = new File([], "last.tgz");
const LAST_DIAGNOSTICS: OdbDiagnosticsSummary = { total: 0, errorCount: 0, warningCount: 0, issues: [] };

beforeEach(() => {
  const open = createEmptyPcbProject();
  open.metadata.sourceFileName = "open.emn";
  useWorkspaceStore.setState({
    pcbProject: open,
    projectFile: OPEN,
    importedFileName: "open.emn",
    thickness: "1.2",
    loadedOdbFile: LAST_ARCHIVE,
    lastOdbDiagnostics: LAST_DIAGNOSTICS,
  });
});

describe("an ODB++ import of an archive named for another container", () => {
  const board = entriesOf(SMALL_BOARD);
  it.each([
    { name: "a plain tar named .tgz", file: "inside.tgz", bytes: async () => buildUstarArchive(board) },
    { name: "a zip named .tgz", file: "zipped.tgz", bytes: () => writeArchive(board, "x.zip") },
    { name: "a gzip-compressed tar named .zip", file: "gzipped.zip", bytes: () => writeArchive(board, "x.tgz") },
  ])("imports $name", async ({ file, bytes }) => {
    const { d, toasts } = deps();
    const archive = new File([(await bytes()) as BlobPart], file);
    await runOdbImport(archive, true, "raw", d);
    expect(toasts).toEqual([]);
    const { pcbProject, importedFileName, loadedOdbFile, lastOdbDiagnostics, lastOdbDiagnosticsMetadata, thicknessOrigin } = useWorkspaceStore.getState();
    // The archive's side replaces the last one's with the board.
    expect(loadedOdbFile).toBe(archive);
    expect(lastOdbDiagnostics).not.toBe(LAST_DIAGNOSTICS);
    expect(lastOdbDiagnosticsMetadata).toMatchObject({ componentCount: 4 });
    expect(thicknessOrigin.from).toBe("archive");
    expect(importedFileName).toBe(file);
    expect(Object.keys(pcbProject!.instances).sort()).toEqual(["C1", "C2", "R1", "U1"]);
    expect(pcbProject!.board.stats).toEqual({ width: 50, height: 30 });
  });
});

describe("an archive that holds no ODB++ job", () => {
  it.each([
    { name: "one unrelated file", file: "notes.tgz", entries: [{ path: "notes.txt", data: encodeText("hello") }] },
    { name: "a folder of unrelated files", file: "photos.zip", entries: [{ path: "photos/a.jpg", data: new Uint8Array(10) }] },
    { name: "nothing", file: "empty.tgz", entries: [] },
  ])("is refused when it holds $name, and the open project, its file and the settings stay", async ({ file, entries }) => {
    const before = useWorkspaceStore.getState();
    const { d, log, toasts, settingsWrites } = deps();
    await runOdbImport(new File([(await writeArchive(entries, file)) as BlobPart], file), true, "raw", d);
    const message = `${file} holds no ODB++ job: it has no matrix/matrix and no steps folder; nothing was imported.`;
    expect(toasts).toEqual([`ODB++ import failed: ${message}`]);
    expect(log.at(-1)).toBe(`ODB++ process error: ${message}`);
    const after = useWorkspaceStore.getState();
    expect(after.pcbProject).toBe(before.pcbProject);
    expect(after.projectFile).toEqual(OPEN);
    expect(after.importedFileName).toBe("open.emn");
    expect(after.thickness).toBe("1.2");
    expect(after.isProcessing).toBe(false);
    expect(settingsWrites).toEqual([]);
    expect(after.loadedOdbFile).toBe(LAST_ARCHIVE);
    expect(after.lastOdbDiagnostics).toBe(LAST_DIAGNOSTICS);
  });

  it.each<{ name: string; files: Record<string, string> }>([
    { name: "its matrix alone", files: { "job/matrix/matrix": SMALL_BOARD["odb/matrix/matrix"] } },
    { name: "a steps folder alone", files: { "JOB/Steps/pcb/profile": SMALL_BOARD["odb/steps/pcb/profile"] } },
  ])("imports a job with $name, with its diagnostics", async ({ files }) => {
    const { d, toasts } = deps();
    const warn = vi.fn();
    await runOdbImport(new File([(await writeArchive(entriesOf(files), "part.tgz")) as BlobPart], "part.tgz"), true, "raw", { ...d, notifyWarning: warn });
    expect(toasts).toEqual([]);
    expect(useWorkspaceStore.getState().importedFileName).toBe("part.tgz");
    expect(useWorkspaceStore.getState().projectFile).toBeNull();
  });
});

/** The worker entry on the far side of a message channel, as the page talks to it. */
class ChannelWorker extends EventTarget implements PreviewWorkerLike {
  postMessage(message: unknown): void {
    // Replies are cloned as the browser clones them, so only what the protocol carries crosses
    // (the request holds the file, which the test's File does not clone).
    void handlePreviewMessage(message, (reply) => this.dispatchEvent(new MessageEvent("message", { data: structuredClone(reply) })), parseOdbPreview);
  }
}

describe("an archive that cannot be read, across the worker's messages", () => {
  const features = "odb/steps/pcb/layers/top/features";
  const tgz = gzip(buildUstarArchive(entriesOf(SMALL_BOARD)));
  // The second member's header states 2,000 bytes, of which 700 are there.
  const cutMember = gzip(buildUstarArchive([{ path: "odb/misc/info", data: encodeText("x") }, { path: features, data: new Uint8Array(2000) }]).subarray(0, 3 * 512 + 700));
  it.each([
    { file: "board.rar", bytes: async () => encodeText("Rar!"), log: "Unsupported archive format: board.rar", toast: "board.rar is not an ODB++ archive: choose a .zip, .tgz or .tar.gz file." },
    {
      file: "cut.tgz",
      bytes: async () => tgz.subarray(0, tgz.length - 40),
      log: /^Not a readable tgz archive: it is damaged, cut short or not gzip data \(.+\)\.$/,
      toast: "cut.tgz: Not a readable tgz archive: it is damaged, cut short or not gzip data.",
    },
    {
      file: "cut.zip",
      bytes: async () => (await writeArchive(entriesOf(SMALL_BOARD), "job.zip")).subarray(0, 150),
      log: "Not a readable zip archive: it is not a zip file, or it is cut short (no zip file table).",
      toast: "cut.zip: Not a readable zip archive: it is not a zip file, or it is cut short.",
    },
    {
      file: "member.tgz",
      bytes: async () => cutMember,
      log: `Not a readable tar archive: the member ${features} is cut short (its header states 2,000 bytes; the archive ends after 700).`,
      toast: `member.tgz: Not a readable tar archive: the member ${features} is cut short.`,
    },
  ])("$file is refused with the toast its failure's code chooses", async ({ file, bytes, log: logged, toast }) => {
    const before = useWorkspaceStore.getState();
    const { d, log, toasts, settingsWrites } = deps();
    const worker = new ChannelWorker();
    d.requestPreview = (f, mode) => requestOdbPreview(worker, f, mode, () => {});
    await runOdbImport(new File([(await bytes()) as BlobPart], file), true, "raw", d);
    expect(toasts).toEqual([`ODB++ import failed: ${toast}`]);
    const line = log.at(-1)!.replace(/^ODB\+\+ process error: /, "");
    if (typeof logged === "string") expect(line).toBe(logged);
    else expect(line).toMatch(logged);
    expect(useWorkspaceStore.getState().pcbProject).toBe(before.pcbProject);
    expect(useWorkspaceStore.getState().projectFile).toEqual(OPEN);
    expect(settingsWrites).toEqual([]);
  });
});
