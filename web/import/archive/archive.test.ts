import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import path from "node:path";
import { deflate, gzip } from "pako";
import JSZip from "jszip";
import { describe, expect, it } from "vitest";
import { readArchive } from "./archive";
import { buildUstarArchive, writeArchive, writeZipArchive } from "./write";
import { encodeText, entryText } from "./text";
import type { ArchiveEntry } from "./types";
import { fixturePath } from "../../testing/fixtures";

const fixtures = fixturePath();
const fileOf = (name: string, bytes: Uint8Array) => new File([bytes as BlobPart], name);
const fixtureFile = (name: string) => fileOf(name, readFileSync(path.join(fixtures, "odb", name)));

const sample: ArchiveEntry[] = [
  { path: "odb/matrix/matrix", data: encodeText("STEP {\nNAME=pcb\n}\n"), mode: 0o640, mtime: 1_600_000_000 },
  { path: "odb/steps/pcb/profile", data: encodeText("UNITS=MM\nOB 0 0 I\nOE\n"), mode: 0o644, mtime: 1_600_000_001 },
  { path: "odb/misc/Ünïcode.txt", data: new Uint8Array([0, 1, 2, 255]), mode: 0o600, mtime: 1_600_000_002 },
];

describe("readArchive", () => {
  it.each([
    ["Board.ZIP", "zip"],
    ["job.TAR.GZ", "tgz"],
    ["job.tgz", "tgz"],
  ])("reads %s by its name as %s", async (name, kind) => {
    const bytes = await writeArchive(sample, kind === "zip" ? "x.zip" : "x.tgz");
    const entries = await readArchive(fileOf(name, bytes));
    expect(entries.map((e) => e.path)).toEqual(sample.map((e) => e.path));
  });

  it.each(["job.tar", "job.7z", "job"])("refuses %s by name after the bytes are loaded", async (name) => {
    const stages: string[] = [];
    const reading = readArchive(fileOf(name, new Uint8Array(10)), { onStage: (s) => stages.push(s) });
    await expect(reading).rejects.toThrow(`Unsupported archive format: ${name}`);
    await expect(reading).rejects.toMatchObject({ code: "UNSUPPORTED_FORMAT" });
    expect(stages).toEqual(["read-bytes", "bytes-loaded"]);
  });

  it("reports the stages of both branches in order", async () => {
    const run = async (name: string) => {
      const stages: string[] = [];
      await readArchive(fileOf(name, await writeArchive(sample, name)), { onStage: (s) => stages.push(s) });
      return stages;
    };
    expect(await run("a.zip")).toEqual(["read-bytes", "bytes-loaded", "zip-start", "zip-done"]);
    expect(await run("a.tgz")).toEqual([
      "read-bytes", "bytes-loaded", "tgz-start", "gzip-start", "gzip-done", "tar-start", "tar-progress", "tar-done", "tgz-done",
    ]);
  });

  it("fails with the reader's message on a corrupt zip or gzip", async () => {
    await expect(readArchive(fileOf("a.zip", encodeText("not a zip")))).rejects.toThrow(/zip/i);
    await expect(readArchive(fileOf("a.tgz", encodeText("not gzip data at all")))).rejects.toThrow();
    const gz = gzip(buildUstarArchive(sample));
    await expect(readArchive(fileOf("a.tgz", gz.subarray(0, gz.length / 2)))).rejects.toThrow();
  });

  it("skips zip folder records and keeps the file table's order", async () => {
    const zip = new JSZip();
    zip.file("b/", null, { dir: true });
    zip.file("b/2.txt", "2");
    zip.file("a/", null, { dir: true });
    zip.file("a/1.txt", "1");
    zip.file("c.txt", "3");
    const entries = await readArchive(fileOf("x.zip", await zip.generateAsync({ type: "uint8array", createFolders: false } as JSZip.JSZipGeneratorOptions<"uint8array">)));
    expect(entries.map((e) => [e.path, entryText(e)])).toEqual([["b/2.txt", "2"], ["a/1.txt", "1"], ["c.txt", "3"]]);
  });

  it("writes a stored zip that another reader takes apart: folders first, names in UTF-8, contents and time kept", async () => {
    const when = new Date(2024, 4, 17, 13, 45, 30);
    const zip = await JSZip.loadAsync(await writeZipArchive(sample, when));
    const names = Object.keys(zip.files);
    expect(names).toEqual(["odb/", "odb/matrix/", "odb/matrix/matrix", "odb/steps/", "odb/steps/pcb/", "odb/steps/pcb/profile", "odb/misc/", "odb/misc/Ünïcode.txt"]);
    expect(names.filter((n) => zip.files[n].dir)).toEqual(names.filter((n) => n.endsWith("/")));
    for (const entry of sample) expect(await zip.file(entry.path)!.async("uint8array")).toEqual(entry.data);
    expect(zip.files["odb/matrix/matrix"].date.getTime()).toBe(when.getTime() - when.getTimezoneOffset() * 60_000);
    // The zip's own checksums hold: JSZip checks them when asked.
    await expect(JSZip.loadAsync(await writeZipArchive(sample, when), { checkCRC32: true })).resolves.toBeDefined();
  });

  it("gives an empty list for an archive without regular files", async () => {
    expect(await readArchive(fileOf("e.tgz", await writeArchive([], "e.tgz")))).toEqual([]);
    expect(await readArchive(fileOf("e.zip", await writeArchive([], "e.zip")))).toEqual([]);
  });
});

describe("gzip decoding", () => {
  it("reads a stream of several members and a zlib stream, and refuses a truncated one", async () => {
    const tar = buildUstarArchive(sample);
    // Two gzip members, as `cat a.gz b.gz` makes them: the stream is their concatenation.
    const twoMembers = new Uint8Array([...gzip(tar.subarray(0, 1024)), ...gzip(tar.subarray(1024))]);
    expect(await readArchive(fileOf("b.tgz", twoMembers))).toEqual(await readArchive(fileOf("a.tgz", gzip(tar))));
    expect((await readArchive(fileOf("z.tgz", deflate(tar)))).map((e) => e.path)).toEqual(sample.map((e) => e.path));
    const whole = gzip(tar);
    await expect(readArchive(fileOf("c.tgz", whole.subarray(0, whole.length - 6)))).rejects.toThrow();
  });
});

describe("archive limits", () => {
  // 4 MB of zeros packs into a few KB: a small bomb.
  const bomb: ArchiveEntry[] = [{ path: "odb/zeros", data: new Uint8Array(4 * 1024 * 1024) }];

  it.each(["bomb.tgz", "bomb.zip"])("refuses %s past a lowered inflated-size cap", async (name) => {
    const zipped = name.endsWith(".zip") ? await deflatedZip(bomb) : await writeArchive(bomb, name);
    expect(zipped.length).toBeLessThan(64 * 1024);
    await expect(readArchive(fileOf(name, zipped), { limits: { maxInflatedBytes: 1024 * 1024 } })).rejects.toThrow(
      /too large: it unpacks to more than 1,048,576 bytes/,
    );
    await expect(readArchive(fileOf(name, zipped), { limits: { maxInflatedBytes: 1024 * 1024 } })).rejects.toMatchObject({ code: "TOO_LARGE" });
    expect((await readArchive(fileOf(name, zipped), { limits: { maxInflatedBytes: 8 * 1024 * 1024 } }))[0].data.length).toBe(4 * 1024 * 1024);
  });

  it.each(["many.tgz", "many.zip"])("refuses %s past a lowered member cap", async (name) => {
    const entries = Array.from({ length: 5 }, (_, i) => ({ path: `m${i}`, data: encodeText("x") }));
    const bytes = await writeArchive(entries, name);
    await expect(readArchive(fileOf(name, bytes), { limits: { maxEntries: 4 } })).rejects.toThrow(/too many members: more than 4/);
    await expect(readArchive(fileOf(name, bytes), { limits: { maxEntries: 4 } })).rejects.toMatchObject({ code: "TOO_MANY_MEMBERS" });
  });
});

async function deflatedZip(entries: ArchiveEntry[]): Promise<Uint8Array> {
  const zip = new JSZip();
  for (const e of entries) zip.file(e.path, e.data);
  return zip.generateAsync({ type: "uint8array", compression: "DEFLATE" });
}

describe("selected members", () => {
  it.each(["sel.tgz", "sel.zip"])("lists unselected members of %s without bytes and never inflates them", async (name) => {
    const entries = [...sample, { path: "odb/steps/pcb/layers/top/features", data: new Uint8Array(4 * 1024 * 1024) }];
    const bytes = await (name.endsWith(".zip") ? deflatedZip(entries) : writeArchive(entries, name));
    const read = await readArchive(fileOf(name, bytes), {
      select: (p) => !p.endsWith("/features"),
      limits: { maxInflatedBytes: name.endsWith(".zip") ? 1024 * 1024 : 8 * 1024 * 1024 },
    });
    expect(read.map((e) => [e.path, e.data.length])).toEqual([...sample.map((e) => [e.path, e.data.length]), ["odb/steps/pcb/layers/top/features", 0]]);
  });
});

describe("writeArchive", () => {
  it("round-trips paths, data, mode and mtime through TGZ, and paths and data through zip", async () => {
    for (const name of ["out.tgz", "out.tar.gz"]) {
      expect(await readArchive(fileOf("back.tgz", await writeArchive(sample, name)))).toEqual(sample);
    }
    const zipped = await readArchive(fileOf("back.zip", await writeArchive(sample, "OUT.ZIP")));
    expect(zipped.map(({ path, data }) => ({ path, data }))).toEqual(sample.map(({ path, data }) => ({ path, data })));
  });

  it("writes stored zip records with one folder record per parent folder, outermost first", async () => {
    const zip = await JSZip.loadAsync(await writeArchive(sample, "out.zip"));
    expect(Object.keys(zip.files)).toEqual([
      "odb/", "odb/matrix/", "odb/matrix/matrix", "odb/steps/", "odb/steps/pcb/", "odb/steps/pcb/profile", "odb/misc/", "odb/misc/Ünïcode.txt",
    ]);
  });

  it("writes no leading slash and no '..' segment in either container", async () => {
    const hostile: ArchiveEntry[] = [{ path: "/../../etc/cron.d/x", data: encodeText("x") }];
    for (const name of ["h.zip", "h.tgz"]) {
      expect((await readArchive(fileOf(name, await writeArchive(hostile, name))))[0].path).toBe("etc/cron.d/x");
    }
  });
});

describe("the real layout-tool archive", () => {
  it("gives the same members from the GNU tar and the Info-ZIP packing", async () => {
    const tgz = await readArchive(fixtureFile("altium-praxis.tgz"));
    const zip = await readArchive(fixtureFile("altium-praxis.zip"));
    expect(tgz.length).toBeGreaterThan(30);
    const key = (e: ArchiveEntry) => e.path;
    // Byte arrays compared as digests: a deep compare of 2.5 MB element by element is slow.
    const digest = (e: ArchiveEntry) => createHash("sha256").update(e.data).digest("hex");
    const sorted = (list: ArchiveEntry[]) => [...list].sort((a, b) => key(a).localeCompare(key(b))).map((e) => [e.path, digest(e)]);
    expect(sorted(zip)).toEqual(sorted(tgz));
    expect(tgz.every((e) => e.path.startsWith("odb/"))).toBe(true);
  });
});

describe("members packed by the compress tool (.Z)", () => {
  const packedJob = () => fileOf("job.tgz", readFileSync(path.join(import.meta.dirname, "../odb/__fixtures__/compressed-members.tgz")));

  it("are selected and expanded under their plain paths; the others keep their bytes", async () => {
    const raw = await readArchive(packedJob());
    const data = raw.find((e) => e.path === "odb/steps/pcb/eda/data.Z")!;
    const job: ArchiveEntry[] = [
      data,
      { path: "odb/steps/pcb/profile.Z", data: encodeText("damaged") },
      { path: "odb/misc/info", data: encodeText("plain") },
      { path: "odb/misc/info.Z", data: data.data },
    ];
    const entries = await readArchive(fileOf("j.zip", await writeArchive(job, "j.zip")), { select: (p) => !p.includes("info") || p.endsWith("info") });
    expect(entries.map((e) => [e.path, e.data.length > 0])).toEqual([
      ["odb/steps/pcb/eda/data", true],
      ["odb/steps/pcb/profile.Z", true],
      ["odb/misc/info", true],
      ["odb/misc/info.Z", true],
    ]);
    expect(entryText(entries[0])).toMatch(/^UNITS=MM\n# PKG 0\nPKG RES_0603/);
    expect(entryText(entries[1])).toBe("damaged");
    expect(entries[3].data).toEqual(data.data);
    // Without a selection nothing is expanded unless asked for.
    expect((await readArchive(packedJob())).filter((e) => e.path.endsWith(".Z"))).toHaveLength(6);
    expect((await readArchive(packedJob(), { uncompress: (p) => p.endsWith("/profile") })).map((e) => e.path)).toContain("odb/steps/pcb/profile");
  });

  it("count toward the inflated-size cap once expanded", async () => {
    // The job's members take 876 bytes as stored and 1,066 once expanded.
    const zip = fileOf("j.zip", await writeArchive(await readArchive(packedJob()), "j.zip"));
    await expect(readArchive(zip, { select: () => true, limits: { maxInflatedBytes: 1066 } })).resolves.toHaveLength(10);
    await expect(readArchive(zip, { select: () => true, limits: { maxInflatedBytes: 1000 } })).rejects.toThrow(/too large/);
  });
});

