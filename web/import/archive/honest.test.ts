// Archives that would lie about their contents: a wrapped member count, a member cut short, a
// name that other tools cut at its NUL; and the writers, which must write nothing of the kind.
// Python's zipfile and tarfile, GNU tar and unzip read the bytes as the other side of each check.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { gzip } from "pako";
import { afterAll, describe, expect, it } from "vitest";
import { readArchive } from "./archive";
import { crc32 } from "./crc32";
import { buildUstarArchive, writeArchive } from "./write";
import { encodeText, entryText } from "./text";
import type { ArchiveEntry } from "./types";

const work = mkdtempSync(path.join(tmpdir(), "archive-honest-"));
afterAll(() => rmSync(work, { recursive: true, force: true }));
let files = 0;
function saved(bytes: Uint8Array, name: string): string {
  const file = path.join(work, `${files++}-${name}`);
  writeFileSync(file, bytes);
  return file;
}
const python = (script: string, ...args: string[]) => execFileSync("python3", ["-c", script, ...args], { encoding: "utf8" });
const fileOf = (name: string, bytes: Uint8Array) => new File([bytes as BlobPart], name);

async function read(name: string, bytes: Uint8Array) {
  const warnings: string[] = [];
  const entries = await readArchive(fileOf(name, bytes), { onWarning: (m, kind) => warnings.push(`${kind}: ${m}`) });
  return { members: entries.map((e) => [e.path, entryText(e)]), warnings };
}

/** A stored zip written byte by byte: names as given (NUL and all), the end record's count as stated. */
function storedZip(members: { name: Uint8Array; data: Uint8Array }[], statedCount = members.length): Uint8Array {
  const size = members.reduce((n, m) => n + 30 + 46 + 2 * m.name.length + m.data.length, 22);
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let at = 0;
  const fields = (m: { name: Uint8Array; data: Uint8Array }) => {
    view.setUint16(at, 20, true);
    view.setUint32(at + 10, crc32(m.data), true);
    view.setUint32(at + 14, m.data.length, true);
    view.setUint32(at + 18, m.data.length, true);
    view.setUint16(at + 22, m.name.length, true);
    at += 24;
  };
  const offsets: number[] = [];
  for (const m of members) {
    offsets.push(at);
    view.setUint32(at, 0x04034b50, true);
    at += 4;
    fields(m);
    at += 2;
    out.set(m.name, at);
    out.set(m.data, at + m.name.length);
    at += m.name.length + m.data.length;
  }
  const table = at;
  members.forEach((m, k) => {
    view.setUint32(at, 0x02014b50, true);
    view.setUint16(at + 4, 20, true);
    at += 6;
    fields(m);
    view.setUint32(at + 12, offsets[k], true);
    out.set(m.name, at + 16);
    at += 16 + m.name.length;
  });
  view.setUint32(at, 0x06054b50, true);
  view.setUint16(at + 8, statedCount & 0xffff, true);
  view.setUint16(at + 10, statedCount & 0xffff, true);
  view.setUint32(at + 12, at - table, true);
  view.setUint32(at + 16, table, true);
  return out;
}

const named = (name: string, text = name) => ({ name: encodeText(name), data: encodeText(text) });
const FEATURES = "odb/steps/pcb/layers/top/features";

describe("a zip whose end record's member count wrapped", () => {
  it("gives every member of its file table, and says that the count disagrees", async () => {
    // 65,539 members and no zip64 record: the 16-bit count reads 3.
    const members = Array.from({ length: 65_539 }, (_, i) => named(`m/${i}`, ""));
    const bytes = storedZip(members);
    expect(python("import sys,zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))", saved(bytes, "wrapped.zip")).trim()).toBe("65539");
    const { members: got, warnings } = await read("wrapped.zip", bytes);
    expect(got).toHaveLength(65_539);
    expect(got.at(-1)).toEqual(["m/65538", ""]);
    expect(warnings).toEqual(["count-mismatch: The zip file table holds 65,539 members where its end record states 3; all 65,539 were read."]);
  });

  it.each([
    { name: "a count above the table's", stated: 5, gives: 3 },
    { name: "a count that agrees", stated: 3, gives: 3 },
  ])("reads the table to its end with $name, telling only a disagreement", async ({ stated, gives }) => {
    const { members, warnings } = await read("t.zip", storedZip([named("a"), named("b"), named("c")], stated));
    expect(members).toHaveLength(gives);
    expect(warnings).toHaveLength(stated === gives ? 0 : 1);
  });
});

describe("a tar member cut short", () => {
  // Two blocks of the first member and the second one's header, then 700 of its bytes.
  const cut = (whole: Uint8Array) => whole.subarray(0, 3 * 512 + 700);
  // A small member first, then one whose header states 2,000 bytes of which 700 are there.
  const tar = cut(buildUstarArchive([{ path: "odb/misc/info", data: encodeText("x") }, { path: FEATURES, data: new Uint8Array(2000).fill(0x41) }]));
  const message = `Not a readable tar archive: the member ${FEATURES} is cut short (its header states 2,000 bytes; the archive ends after 700).`;

  it("is refused by GNU tar too", () => {
    const env = { ...process.env, LC_ALL: "C" };
    expect(() => execFileSync("tar", ["-xOf", saved(tar, "cut.tar")], { stdio: "pipe", env })).toThrow(/Unexpected EOF/);
  });

  it.each([
    { name: "plain, named .tgz", file: "cut.tgz", bytes: tar },
    { name: "inside gzip", file: "cut.tgz", bytes: gzip(tar) },
  ])("makes the archive damaged, naming the member, $name", async ({ file, bytes }) => {
    await expect(readArchive(fileOf(file, bytes))).rejects.toThrow(message);
    await expect(readArchive(fileOf(file, bytes))).rejects.toMatchObject({ code: "MEMBER_CUT_SHORT" });
    // Read as the preview reads, the member passed over: the same.
    await expect(readArchive(fileOf(file, bytes), { select: (p) => p.endsWith("info") })).rejects.toThrow(message);
  });
});

describe("member names with NUL or control characters", () => {
  // Tools cut a name at its NUL: extracted, the backup would be written over the real features.
  const backup = new Uint8Array([...encodeText(FEATURES), 0, ...encodeText(".bak")]);
  const zip = storedZip([named(FEATURES, "real"), { name: backup, data: encodeText("backup") }, named("odb/a\nb", "newline")]);

  it("are what another reader cuts: Python's zipfile lists the backup as a second features file", () => {
    const names = python("import sys,zipfile; print('|'.join(zipfile.ZipFile(sys.argv[1]).namelist()))", saved(zip, "nul.zip")).trim();
    expect(names.split("|").filter((n) => n === FEATURES)).toHaveLength(2);
  });

  it("are skipped and told by the zip reader; the re-packed job holds the real features once", async () => {
    const { members, warnings } = await read("nul.zip", zip);
    expect(members).toEqual([[FEATURES, "real"]]);
    expect(warnings).toEqual([
      `member-skipped: The member "${FEATURES}\\x00.bak" was skipped: its name holds a NUL or control character, which other tools cut or misread.`,
      `member-skipped: The member "odb/a\\x0ab" was skipped: its name holds a NUL or control character, which other tools cut or misread.`,
    ]);
    for (const name of ["back.zip", "back.tgz"]) {
      const packed = saved(await writeArchive(await readArchive(fileOf("nul.zip", zip)), name), name);
      const listing = python(
        "import sys,tarfile,zipfile\n" +
          "p=sys.argv[1]\n" +
          "if p.endswith('.zip'): z=zipfile.ZipFile(p); print('\\n'.join(n+'='+z.read(n).decode() for n in z.namelist() if not n.endswith('/')))\n" +
          "else: t=tarfile.open(p); print('\\n'.join(m.name+'='+t.extractfile(m).read().decode() for m in t.getmembers()))",
        packed,
      );
      expect(listing.trim()).toBe(`${FEATURES}=real`);
    }
  });

  it("are skipped and told by the tar reader, from a pax path and from the name field", async () => {
    const pax = (key: string, value: Uint8Array) => {
      const body = new Uint8Array([...encodeText(` ${key}=`), ...value, 0x0a]);
      let len = body.length + 2;
      while (String(len).length + body.length !== len) len = String(len).length + body.length;
      return new Uint8Array([...encodeText(String(len)), ...body]);
    };
    // A pax header is a member of type "x" whose data is its records: written here by hand.
    const record = pax("path", backup);
    const header = buildUstarArchive([{ path: "PaxHeader", data: record }], 1).subarray(0, 512 + 512);
    header[156] = 0x78;
    header.fill(0x20, 148, 156);
    header.set(encodeText(header.subarray(0, 512).reduce((n, b) => n + b, 0).toString(8).padStart(6, "0") + "\0 "), 148);
    const rest = buildUstarArchive([{ path: "odb/x", data: encodeText("backup") }, { path: FEATURES, data: encodeText("real") }], 1);
    const withControl = buildUstarArchive([{ path: "odb/tab", data: encodeText("t") }], 1);
    withControl[7] = 0x09;
    withControl.fill(0x20, 148, 156);
    withControl.set(encodeText(withControl.subarray(0, 512).reduce((n, b) => n + b, 0).toString(8).padStart(6, "0") + "\0 "), 148);
    const tar = new Uint8Array([...header, ...rest.subarray(0, rest.length - 1024), ...withControl]);
    const { members, warnings } = await read("nul.tgz", gzip(tar));
    expect(members).toEqual([[FEATURES, "real"]]);
    expect(warnings.map((w) => w.replace(/ was skipped.*/, ""))).toEqual([
      `member-skipped: The member "${FEATURES}\\x00.bak"`,
      `member-skipped: The member "odb/tab\\x09"`,
    ]);
  });

  it.each(["job.zip", "job.tgz"])("are never written: %s refuses one, naming it", async (name) => {
    await expect(writeArchive([{ path: "odb/features\0.bak", data: encodeText("x") }], name)).rejects.toThrow(
      'An archive member name holds a NUL or control character: "odb/features\\x00.bak".',
    );
  });
});

describe("the writers' names", () => {
  const entry = (p: string, text = p): ArchiveEntry => ({ path: p, data: encodeText(text) });

  it.each(["job.zip", "job.tgz"])("resolve . and .. as a reader does, in %s, read back by Python", async (name) => {
    const inputs = ["a/./x", "a/../y", "./a//z", "a/b/../../w", "../../v", "c\\d\\..\\e"];
    const file = saved(await writeArchive(inputs.map((p) => entry(p)), name), name);
    const listing = python(
      "import sys,tarfile,zipfile\n" +
        "p=sys.argv[1]\n" +
        "if p.endswith('.zip'): z=zipfile.ZipFile(p); print('\\n'.join(n+'='+z.read(n).decode() for n in z.namelist() if not n.endswith('/')))\n" +
        "else: t=tarfile.open(p); print('\\n'.join(m.name+'='+t.extractfile(m).read().decode() for m in t.getmembers()))",
      file,
    );
    expect(listing.trim().split("\n")).toEqual(["a/x=a/./x", "y=a/../y", "a/z=./a//z", "w=a/b/../../w", "v=../../v", "c/e=c\\d\\..\\e"]);
    if (name.endsWith(".zip")) expect(execFileSync("unzip", ["-t", file], { encoding: "utf8" })).toMatch(/No errors detected/);
  });

  it.each([
    { names: ["a/./b", "a/b", "a/../b"], clash: "a/b" },
    { names: ["b", "a/../b"], clash: "b" },
    { names: ["odb/x", "./odb/x"], clash: "odb/x" },
    { names: ["odb\\x", "odb/x"], clash: "odb/x" },
  ])("never write two members of one name: $names", async ({ names, clash }) => {
    for (const name of ["job.zip", "job.tgz"]) {
      await expect(writeArchive(names.map((p) => entry(p)), name)).rejects.toThrow(`Two archive members would be written as "${clash}".`);
    }
  });

  it("keep names that differ only in case apart", async () => {
    const back = await readArchive(fileOf("c.zip", await writeArchive([entry("odb/A"), entry("odb/a")], "c.zip")));
    expect(back.map((e) => e.path)).toEqual(["odb/A", "odb/a"]);
  });

  it.each(["job.zip", "job.tgz"])("refuse in %s a member left with no name", async (name) => {
    await expect(writeArchive([entry("a/.."), entry("x")], name)).rejects.toThrow('An archive member has no name once "." and ".." are resolved: "a/..".');
  });

  it("refuse a name too long for a zip, and write it whole into a tgz", async () => {
    const long = `odb/${"n".repeat(65_536)}`;
    await expect(writeArchive([entry(long, "x")], "long.zip")).rejects.toThrow(
      /^An archive member name is too long for a zip: "odb\/n+\.\.\." \(65,540 bytes; a zip name holds at most 65,535\)\.$/,
    );
    const file = saved(await writeArchive([entry(long, "x")], "long.tgz"), "long.tgz");
    expect(python("import sys,tarfile; print(len(tarfile.open(sys.argv[1]).getnames()[0]))", file).trim()).toBe(String(long.length));
    // The longest name a zip holds is written, and read back whole.
    const longest = `odb/${"n".repeat(65_531)}`;
    const back = await readArchive(fileOf("l.zip", await writeArchive([entry(longest, "x")], "l.zip")));
    expect(back.map((e) => e.path.length)).toEqual([65_535]);
  });
});
