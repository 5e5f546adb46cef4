// Hand-made archives that fight back: each row is the archive's bytes and what reading them
// gives, the members or the message.
import { Deflate, deflateRaw, gzip } from "pako";
import { describe, expect, it } from "vitest";
import { readArchive } from "./archive";
import { ArchiveReadError, type ArchiveFailureCode } from "./failure";
import { inflateBounded } from "./gzip";
import { buildUstarArchive } from "./write";
import { encodeText, entryText } from "./text";
import type { ArchiveEntry, ArchiveLimits } from "./types";

const member = (path: string, text: string): ArchiveEntry => ({ path, data: encodeText(text), mode: 420, mtime: 1 });
/** Duplicate paths and names that look like numbers: a map keyed by name would lose both. */
const tree = [member("odb/10", "ten"), member("odb/2", "two"), member("odb/dup", "first"), member("odb/1", "one"), member("odb/dup", "second")];

function join(...parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) (out.set(p, at), (at += p.length));
  return out;
}

function crc32(data: Uint8Array): number {
  let crc = ~0;
  for (const b of data) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return ~crc >>> 0;
}

/**
 * A zip written byte by byte, so it may hold what a zip library would refuse to write: members
 * stored, or deflated with the size the file table states chosen (`statedSize`), and a comment.
 */
function rawZip(
  members: ArchiveEntry[],
  damage: { crcOf?: string; comment?: Uint8Array; deflate?: boolean; statedSize?: number; flags?: number; method?: number } = {},
): Uint8Array {
  const locals: number[] = [];
  const central: number[] = [];
  const u16 = (out: number[], v: number) => out.push(v & 0xff, (v >>> 8) & 0xff);
  const u32 = (out: number[], v: number) => out.push(v & 0xff, (v >>> 8) & 0xff, (v >>> 16) & 0xff, (v >>> 24) & 0xff);
  for (const m of members) {
    const name = encodeText(m.path);
    const crc = damage.crcOf === m.path ? crc32(m.data) ^ 1 : crc32(m.data);
    const offset = locals.length;
    const method = damage.method ?? (damage.deflate ? 8 : 0);
    const flags = 0x800 | (damage.flags ?? 0);
    const stored = damage.deflate ? deflateRaw(m.data) : m.data;
    const size = damage.statedSize ?? m.data.length;
    u32(locals, 0x04034b50); u16(locals, 20); u16(locals, flags); u16(locals, method); u32(locals, 0);
    u32(locals, crc); u32(locals, stored.length); u32(locals, size); u16(locals, name.length); u16(locals, 0);
    for (const b of name) locals.push(b);
    for (const b of stored) locals.push(b);
    u32(central, 0x02014b50); u16(central, 20); u16(central, 20); u16(central, flags); u16(central, method); u32(central, 0);
    u32(central, crc); u32(central, stored.length); u32(central, size); u16(central, name.length);
    u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0); u32(central, 0); u32(central, offset);
    central.push(...name);
  }
  const end: number[] = [];
  u32(end, 0x06054b50); u16(end, 0); u16(end, 0); u16(end, members.length); u16(end, members.length);
  const comment = damage.comment ?? new Uint8Array(0);
  u32(end, central.length); u32(end, locals.length); u16(end, comment.length);
  return join(new Uint8Array(locals), new Uint8Array(central), new Uint8Array(end), comment);
}

const tgz = gzip(buildUstarArchive(tree));
/** The gzip trailer's size (or, 8 bytes from the end, its CRC-32) replaced. */
const withTrailer = (bytes: Uint8Array, value: number, fromEnd = 4) => {
  const out = bytes.slice();
  new DataView(out.buffer).setUint32(out.length - fromEnd, value, true);
  return out;
};
const treeMembers = tree.map((e) => [e.path, entryText(e)]);
/** A gzip file whose header carries its own CRC-16 (FHCRC), which few writers set. */
const gzipWithHeaderCrc = (data: Uint8Array) => {
  const deflate = new Deflate({ gzip: true, header: { hcrc: true } });
  deflate.push(data, true);
  return deflate.result;
};

interface Row {
  name: string;
  file: string;
  bytes: Uint8Array;
  /** The members as [path, text], or the message reading fails with. */
  gives: string[][] | RegExp;
  /** With a message: the failure's code. */
  code?: ArchiveFailureCode;
  warnings?: RegExp[];
  limits?: Partial<ArchiveLimits>;
}

const rows: Row[] = [
  { name: "zip keeps duplicates and numeric-looking names in archive order", file: "t.zip", bytes: rawZip(tree), gives: treeMembers },
  { name: "tgz keeps the same members in the same order", file: "t.tgz", bytes: tgz, gives: treeMembers },
  { name: "tgz padded with zeros after the gzip data", file: "t.tgz", bytes: join(tgz, new Uint8Array(4096)), gives: treeMembers },
  {
    name: "tgz of two gzip members read as one stream",
    file: "t.tgz",
    bytes: join(gzip(buildUstarArchive(tree).subarray(0, 1536)), gzip(buildUstarArchive(tree).subarray(1536))),
    gives: treeMembers,
  },
  {
    name: "tgz with junk after the gzip data: read, with a warning",
    file: "t.tgz",
    bytes: join(tgz, encodeText("padding by some tool")),
    gives: treeMembers,
    warnings: [/^20 byte\(s\) after the end of the gzip data are not gzip data and were ignored\.$/],
  },
  { name: "tgz whose trailer claims 4 GiB", file: "t.tgz", bytes: withTrailer(tgz, 0xffffffff), gives: /^Not a readable tgz archive.*\(incorrect length check\)/, code: "DAMAGED" },
  { name: "tgz whose CRC-32 does not match", file: "t.tgz", bytes: withTrailer(tgz, 0x12345678, 8), gives: /^Not a readable tgz archive.*\(incorrect data check\)/, code: "DAMAGED" },
  { name: "tgz whose gzip header carries its own CRC", file: "t.tgz", bytes: gzipWithHeaderCrc(buildUstarArchive(tree)), gives: treeMembers },
  {
    name: "zip member whose CRC-32 does not match",
    file: "t.zip",
    bytes: rawZip(tree, { crcOf: "odb/2" }),
    gives: /^Member odb\/2 is damaged: its content does not match its CRC-32 checksum\.$/,
    code: "DAMAGED",
  },
  {
    // The end record of an empty archive in the comment: read as the end, it gives no members.
    name: "zip whose comment holds an end record",
    file: "t.zip",
    bytes: rawZip(tree, { comment: join(rawZip([]), encodeText(" and more")) }),
    gives: treeMembers,
  },
  {
    name: "zip whose comment is only an end record's signature",
    file: "t.zip",
    bytes: rawZip(tree, { comment: Uint8Array.of(0x50, 0x4b, 0x05, 0x06) }),
    gives: treeMembers,
  },
  { name: "zip with bytes after its end record", file: "t.zip", bytes: join(rawZip(tree), encodeText("appended")), gives: treeMembers },
  { name: "zip of deflated members", file: "t.zip", bytes: rawZip(tree, { deflate: true }), gives: treeMembers },
  {
    name: "zip member that inflates past the size its file table states",
    file: "t.zip",
    bytes: rawZip([member("odb/a", "x".repeat(100_000))], { deflate: true, statedSize: 1000 }),
    gives: /^Member odb\/a is damaged: it inflates to more than the 1,000 bytes its file table states\.$/,
    code: "DAMAGED",
  },
  {
    name: "zip member whose stated size is past the size limit",
    file: "t.zip",
    bytes: rawZip([member("odb/a", "x".repeat(1000))], { deflate: true, statedSize: 0xffffffff }),
    limits: { maxInflatedBytes: 1 << 20 },
    gives: /^Archive is too large: it unpacks to more than 1,048,576 bytes\.$/,
    code: "TOO_LARGE",
  },
  {
    name: "zip of an encrypted member",
    file: "t.zip",
    bytes: rawZip([member("odb/a", "secret")], { flags: 1 }),
    gives: /^Member odb\/a is encrypted; encrypted zip archives cannot be read\.$/,
    code: "MEMBER_UNSUPPORTED",
  },
  {
    name: "zip of a member packed by bzip2",
    file: "t.zip",
    bytes: rawZip([member("odb/a", "text")], { method: 12 }),
    gives: /^Member odb\/a uses zip compression method 12, which cannot be read\.$/,
    code: "MEMBER_UNSUPPORTED",
  },
  { name: "zip cut short", file: "t.zip", bytes: rawZip(tree).subarray(0, 150), gives: /^Not a readable zip archive: it is not a zip file, or it is cut short/, code: "DAMAGED" },
  { name: "zip that is text", file: "t.zip", bytes: encodeText("not a zip"), gives: /^Not a readable zip archive/, code: "DAMAGED" },
  { name: "tgz cut short", file: "t.tgz", bytes: tgz.subarray(0, tgz.length - 40), gives: /^Not a readable tgz archive: it is damaged, cut short or not gzip data/, code: "DAMAGED" },
  { name: "zip named .tgz: read as the zip it is", file: "t.tgz", bytes: rawZip(tree), gives: treeMembers },
  {
    name: "tgz with a damaged member header: the members before it, with a warning",
    file: "t.tgz",
    // Each member of the tree takes two blocks; the third header's size field loses its digits.
    bytes: gzip(buildUstarArchive(tree).map((b, i) => (i >= 2048 + 124 && i < 2048 + 136 ? 0x7a : b))),
    gives: treeMembers.slice(0, 2),
    warnings: [/^The archive holds an unreadable member header at byte 2,048; the members from there on were ignored\.$/],
  },
  {
    name: "tgz that unpacks past the size limit",
    file: "t.tgz",
    bytes: gzip(new Uint8Array(4 << 20)),
    limits: { maxInflatedBytes: 1 << 20 },
    gives: /^Archive is too large: it unpacks to more than 1,048,576 bytes\.$/,
    code: "TOO_LARGE",
  },
];

/** Members past one piece of a streamed inflate, a long pax name, and a directory between. */
const large = (n: number, seed: number) => Uint8Array.from({ length: n }, (_, i) => (i * seed + (i >> 9)) & 0xff);
const bigTree: ArchiveEntry[] = [
  { path: "job/steps/pcb/layers/top/features", data: large(700_000, 7), mode: 420, mtime: 1 },
  { path: `job/${"deep/".repeat(40)}components`, data: large(300_001, 13), mode: 420, mtime: 1 },
  { path: "job/misc/info", data: encodeText("UNITS=MM\n"), mode: 420, mtime: 1 },
];
const bigTgz = gzip(buildUstarArchive(bigTree));
rows.push(
  { name: "tgz of members larger than a piece of the stream", file: "t.tgz", bytes: bigTgz, gives: bigTree.map((e) => [e.path, entryText(e)]) },
  {
    name: "tgz with too many members and a damaged trailer: the damage is told",
    file: "t.tgz",
    bytes: withTrailer(tgz, 0x12345678, 8),
    limits: { maxEntries: 2 },
    gives: /^Not a readable tgz archive.*\(incorrect data check\)/,
    code: "DAMAGED",
  },
  { name: "tgz with too many members", file: "t.tgz", bytes: tgz, limits: { maxEntries: 2 }, gives: /entries|members/i, code: "TOO_MANY_MEMBERS" },
);

describe("crafted archives", () => {
  // Read whole, and read as the preview reads (members chosen, the stream in pieces): the same
  // members, stages, warnings and messages.
  it.each(rows)("$name", async ({ file, bytes, gives, code, warnings = [], limits }) => {
    const runs = [undefined, () => true].map(async (select) => {
      const seen: string[] = [];
      const stages: string[] = [];
      const reading = readArchive(new File([bytes as BlobPart], file), {
        onWarning: (m) => seen.push(m),
        onStage: (stage, message, percent) => stages.push(`${stage} ${message} ${percent}`),
        limits,
        select,
      });
      if (gives instanceof RegExp) {
        await expect(reading).rejects.toThrow(gives);
        // The one error the callers tell failures apart by, with the code of this failure.
        const thrown = await reading.catch((e: unknown) => e);
        expect(thrown).toBeInstanceOf(ArchiveReadError);
        expect((thrown as ArchiveReadError).code).toBe(code);
        return { stages };
      }
      expect((await reading).map((e) => [e.path, entryText(e)])).toEqual(gives);
      expect(seen).toHaveLength(warnings.length);
      warnings.forEach((w, i) => expect(seen[i]).toMatch(w));
      return { stages };
    });
    const [whole, chosen] = await Promise.all(runs);
    expect(chosen.stages).toEqual(whole.stages);
  });

  it("keeps only the chosen members of a streamed tgz", async () => {
    const read = await readArchive(new File([bigTgz as BlobPart], "t.tgz"), { select: (path) => !path.endsWith("/features") });
    expect(read.map((e) => [e.path, e.data.length])).toEqual([
      [bigTree[0].path, 0],
      [bigTree[1].path, 300_001],
      [bigTree[2].path, 9],
    ]);
    expect(read[1].data).toEqual(bigTree[1].data);
  });

  it("sizes the gzip buffer by what the data can expand to, not by a size the container claims", () => {
    const small = gzip(encodeText("x".repeat(50)));
    const out = inflateBounded(small, { windowBits: 15 + 32, cap: 1024 ** 3, tooLarge: () => new Error("too large"), declaredSize: 0xffffffff });
    expect(entryText({ path: "", data: out })).toBe("x".repeat(50));
    expect(out.buffer.byteLength).toBeLessThanOrEqual(small.length * 1032 + 1024);
  });
});
