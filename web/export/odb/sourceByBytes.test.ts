// The exports read the source archive again: they take it for what its bytes are, as the import
// did, whatever its name says.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { entryText, readArchive, type ArchiveFile } from "@/import/archive";
import { buildUstarArchive, writeArchive } from "@/import/archive/write";
import { entriesOf, SMALL_BOARD } from "@/import/odb/__fixtures__/archive";
import { parseOdbPreview } from "@/import/odb/browser/preview";
import { buildProjectFromOdbPreview } from "@/import/odb/flow/buildProject";
import { exportMaterialMapFromCanonicalProject } from "../layerMap/materialMap";
import { exportOdbFromArchive } from "./odbExport";

const work = mkdtempSync(path.join(tmpdir(), "source-bytes-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

// The small board with copper to draw on both sides.
const board = entriesOf({
  ...SMALL_BOARD,
  "odb/steps/pcb/layers/top/features": "UNITS=MM\n$0 r2000\n#\nP 10 10 0 P 0 0\n",
  "odb/steps/pcb/layers/bottom/features": "UNITS=MM\n$0 r2000\n#\nP 40 20 0 P 0 0\n",
});
const sources: { name: string; file: string; bytes: () => Promise<Uint8Array> }[] = [
  { name: "a plain tar named .tgz", file: "inside.tgz", bytes: async () => buildUstarArchive(board) },
  { name: "a zip named .tgz", file: "zipped.tgz", bytes: () => writeArchive(board, "x.zip") },
  { name: "a gzip-compressed tar named .zip", file: "gzipped.zip", bytes: () => writeArchive(board, "x.tgz") },
];
const archiveFile = async (file: string, bytes: () => Promise<Uint8Array>): Promise<ArchiveFile> => {
  const data = await bytes();
  return { name: file, arrayBuffer: async () => data.slice().buffer };
};

describe("an export from a source archive named for another container", () => {
  it.each(sources)("re-packs $name into the container its name gives, every member kept", async ({ file, bytes }) => {
    const result = await exportOdbFromArchive(await archiveFile(file, bytes), { lookUpParts: async () => [] });
    const out = new Uint8Array(await result.blob.arrayBuffer());
    const saved = path.join(work, result.filename);
    writeFileSync(saved, out);
    // Python opens it by the container its name promises; "r:gz" fails on anything but gzip.
    const script = result.filename.endsWith(".zip")
      ? "import sys,zipfile; print('\\n'.join(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith('/')))"
      : "import sys,tarfile; print('\\n'.join(tarfile.open(sys.argv[1], 'r:gz').getnames()))";
    const names = execFileSync("python3", ["-c", script, saved], { encoding: "utf8" }).trim().split("\n");
    expect(names).toEqual(expect.arrayContaining(Object.keys(SMALL_BOARD)));
    const back = await readArchive({ name: result.filename, arrayBuffer: async () => out.slice().buffer });
    expect(entryText(back.find((e) => e.path === "odb/matrix/matrix")!)).toBe(SMALL_BOARD["odb/matrix/matrix"]);
  });

  it.each(sources)("draws the layer map of $name from its features", async ({ file, bytes }) => {
    const odbFile = await archiveFile(file, bytes);
    const project = buildProjectFromOdbPreview(await parseOdbPreview(odbFile, { rotationMode: "raw" }));
    const result = await exportMaterialMapFromCanonicalProject({ project, odbFile });
    const entries = await readArchive({ name: "map.zip", arrayBuffer: async () => new Uint8Array(await result.blob.arrayBuffer()).buffer });
    const table = entryText(entries.find((e) => e.path === "layer_map.csv")!).split("\n");
    // The copper layers are read from the archive, not approximated.
    expect(table.filter((l) => /^(TOP|BOTTOM),/.test(l)).map((l) => l.split(",").at(-1))).toEqual(["odb_geometry", "odb_geometry"]);
  });
});
