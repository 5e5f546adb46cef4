// The container of an archive is what its bytes are, whatever its name says; the name decides
// only which message bytes of no known container get.
import { execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { readArchive, sniffArchive } from "./archive";
import { BLOCK } from "./tar";
import { buildUstarArchive, writeArchive } from "./write";
import { encodeText, entryText } from "./text";
import type { ArchiveEntry } from "./types";

const sample: ArchiveEntry[] = [
  { path: "odb/matrix/matrix", data: encodeText("STEP {\nNAME=pcb\n}\n") },
  { path: "odb/steps/pcb/profile", data: encodeText("UNITS=MM\nOB 0 0 I\nOE\n") },
];
const members = sample.map((e) => [e.path, entryText(e)]);
const fileOf = (name: string, bytes: Uint8Array) => new File([bytes as BlobPart], name);

const work = mkdtempSync(path.join(tmpdir(), "archive-bytes-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));

/** The sample packed by GNU tar, plain: an independent writer of the kind some layout tools ship. */
function gnuTar(): Uint8Array {
  const dir = path.join(work, "job");
  for (const e of sample) {
    mkdirSync(path.dirname(path.join(dir, e.path)), { recursive: true });
    writeFileSync(path.join(dir, e.path), e.data);
  }
  const out = path.join(work, "gnu.tar");
  execFileSync("tar", ["-cf", out, "-C", dir, "--format=gnu", ...sample.map((e) => e.path)]);
  return new Uint8Array(readFileSync(out));
}

/** A tar as writers before POSIX made it: no magic, no version, the checksum over what is left. */
function oldTar(entries: ArchiveEntry[]): Uint8Array {
  const tar = buildUstarArchive(entries, 1_700_000_000);
  for (let at = 0; at + BLOCK <= tar.length; ) {
    const header = tar.subarray(at, at + BLOCK);
    if (header.every((b) => b === 0)) break;
    header.fill(0, 257, 265);
    header.fill(0x20, 148, 156);
    const sum = header.reduce((n, b) => n + b, 0);
    header.set(encodeText(sum.toString(8).padStart(6, "0") + "\0 "), 148);
    const size = parseInt(new TextDecoder().decode(header.subarray(124, 135)), 8);
    at += BLOCK + BLOCK * Math.ceil(size / BLOCK);
  }
  return tar;
}

/** Bytes with no structure, the same on every run. */
function noise(length: number, seed: number): Uint8Array {
  let x = seed;
  return Uint8Array.from({ length }, () => {
    x = (x * 1103515245 + 12345) >>> 0;
    return x >>> 24;
  });
}

describe("an archive is read by its bytes", () => {
  it.each([
    { name: "GNU tar, plain, named .tgz", file: "job.tgz", bytes: async () => gnuTar() },
    { name: "POSIX ustar, plain, named .tgz", file: "job.tgz", bytes: async () => buildUstarArchive(sample) },
    { name: "an old tar without the ustar magic, named .tgz", file: "job.tgz", bytes: async () => oldTar(sample) },
    { name: "a zip named .tgz", file: "job.tgz", bytes: () => writeArchive(sample, "x.zip") },
    { name: "a gzip-compressed tar named .zip", file: "job.zip", bytes: () => writeArchive(sample, "x.tgz") },
    { name: "a gzip-compressed tar with no extension", file: "job", bytes: () => writeArchive(sample, "x.tgz") },
    { name: "a zip named .tar.gz", file: "job.TAR.GZ", bytes: () => writeArchive(sample, "x.zip") },
  ])("reads $name", async ({ file, bytes }) => {
    const read = await readArchive(fileOf(file, await bytes()));
    expect(read.map((e) => [e.path, entryText(e)])).toEqual(members);
  });

  it("reads an empty zip (its end record alone) named .tgz as a zip with no members", async () => {
    const empty = await writeArchive([], "x.zip");
    expect(sniffArchive(empty)).toBe("zip");
    expect(await readArchive(fileOf("empty.tgz", empty))).toEqual([]);
  });

  it("reports a plain tar's stages as the tar scan's, with no gzip stage", async () => {
    const stages: string[] = [];
    await readArchive(fileOf("job.tgz", buildUstarArchive(sample)), { onStage: (s, m) => stages.push(`${s}: ${m}`) });
    expect(stages.map((s) => s.split(":")[0])).toEqual(["read-bytes", "bytes-loaded", "tar-start", "tar-progress", "tar-done", "tgz-done"]);
    expect(stages.at(-1)).toBe("tgz-done: TAR entries loaded (2).");
  });

  it.each([
    { file: "job.tgz", message: /^Not a readable tgz archive: it is damaged, cut short or not gzip data/, code: "DAMAGED" },
    { file: "job.tar.gz", message: /^Not a readable tgz archive: it is damaged, cut short or not gzip data/, code: "DAMAGED" },
    { file: "job.zip", message: /^Not a readable zip archive/, code: "DAMAGED" },
    { file: "job.tar", message: /^Unsupported archive format: job\.tar$/, code: "UNSUPPORTED_FORMAT" },
    { file: "job.7z", message: /^Unsupported archive format: job\.7z$/, code: "UNSUPPORTED_FORMAT" },
  ])("gives random bytes named $file the message of that name", async ({ file, message, code }) => {
    await expect(readArchive(fileOf(file, noise(4096, 7)))).rejects.toThrow(message);
    await expect(readArchive(fileOf(file, noise(4096, 7)))).rejects.toMatchObject({ code });
  });

  it("takes no block of random bytes for an old tar header", () => {
    // The check an old tar header passes is its checksum: noise must not pass it.
    let taken = 0;
    for (let seed = 1; seed <= 5_000; seed++) {
      const block = noise(BLOCK, seed);
      if (block[0] === 0x1f || block[0] === 0x50) block[0] = 0x41;
      if (sniffArchive(block) !== null) taken++;
    }
    expect(taken).toBe(0);
  });
});
