import { describe, expect, it } from "vitest";
import { readTarNumber, scanTarEntries } from "./tar";
import { buildUstarArchive, safeArchivePath } from "./write";
import { encodeText } from "./text";
import type { ArchiveEntry } from "./types";
import { DEFAULT_ARCHIVE_LIMITS } from "./types";

const limits = DEFAULT_ARCHIVE_LIMITS;
const NOW = 1_700_000_000;
const scan = (bytes: Uint8Array, opts: Partial<Parameters<typeof scanTarEntries>[1]> = {}) =>
  scanTarEntries(bytes, { limits, nowSeconds: NOW, ...opts });

/** A raw 512-byte header with the given fields written as text (checksum left blank). */
function rawHeader(fields: { name?: string; prefix?: string; size?: string; mode?: string; mtime?: string; type?: string }): Uint8Array {
  const h = new Uint8Array(512);
  const put = (offset: number, text: string) => h.set(encodeText(text), offset);
  put(0, fields.name ?? "");
  put(100, fields.mode ?? "0000644\0");
  put(124, fields.size ?? "00000000000\0");
  put(136, fields.mtime ?? "14000000000\0");
  put(156, fields.type ?? "0");
  put(257, "ustar\0");
  put(345, fields.prefix ?? "");
  return h;
}

function member(header: Uint8Array, data: Uint8Array = new Uint8Array()): Uint8Array {
  const out = new Uint8Array(512 + 512 * Math.ceil(data.length / 512));
  out.set(header);
  out.set(data, 512);
  return out;
}

const concat = (...parts: Uint8Array[]) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0) + 1024);
  let o = 0;
  for (const p of parts) {
    out.set(p, o);
    o += p.length;
  }
  return out;
};

const octal = (n: number, width: number) => n.toString(8).padStart(width - 1, "0") + "\0";

describe("scanTarEntries", () => {
  it("normalises paths and joins the ustar prefix", () => {
    const tar = concat(
      member(rawHeader({ name: "./odb/matrix/matrix" })),
      member(rawHeader({ prefix: "odb/steps", name: "pcb/profile" })),
      member(rawHeader({ name: "odb\\misc\\info" })),
    );
    expect(scan(tar).map((e) => e.path)).toEqual(["odb/matrix/matrix", "odb/steps/pcb/profile", "odb/misc/info"]);
  });

  it("gives mode 420 and the current time for zero fields, and reads blank-padded fields", () => {
    const data = encodeText("hello");
    const tar = concat(
      member(rawHeader({ name: "a", mode: "0000000\0", mtime: "00000000000\0", size: octal(5, 12) }), data),
      member(rawHeader({ name: "b", mode: "   755 \0", mtime: "  1234567 \0", size: "          5 " }), data),
    );
    const [a, b] = scan(tar);
    expect(a).toMatchObject({ mode: 420, mtime: NOW });
    expect(new TextDecoder().decode(a.data)).toBe("hello");
    expect(b).toMatchObject({ mode: 0o755, mtime: 0o1234567 });
    expect(b.data.length).toBe(5);
  });

  it("stops at the first zero block and skips directories and links", () => {
    const tar = concat(
      member(rawHeader({ name: "odb/", type: "5" })),
      member(rawHeader({ name: "odb/a", size: octal(1, 12) }), encodeText("x")),
      member(rawHeader({ name: "odb/l", type: "2" })),
      new Uint8Array(512),
      member(rawHeader({ name: "odb/after" })),
    );
    expect(scan(tar).map((e) => e.path)).toEqual(["odb/a"]);
  });

  it("names the next member by a GNU long name or a pax path, and honours a pax size", () => {
    const long = `odb/steps/${"very_long_layer_name_".repeat(8)}/features`;
    const paxPath = "odb/steps/pcb/layers/Ünïcode layer/features";
    const fixedPax = encodeText(`${encodeText(` path=${paxPath}\n`).length + 2} path=${paxPath}\n`);
    expect(fixedPax.length).toBe(Number(new TextDecoder().decode(fixedPax).split(" ")[0]));
    const sizePax = encodeText("10 size=3\n");
    const tar = concat(
      member(rawHeader({ name: "././@LongLink", type: "L", size: octal(long.length + 1, 12) }), encodeText(`${long}\0`)),
      member(rawHeader({ name: "truncated" })),
      member(rawHeader({ name: "PaxHeader", type: "x", size: octal(fixedPax.length, 12) }), fixedPax),
      member(rawHeader({ name: "cut" })),
      member(rawHeader({ name: "PaxHeader", type: "x", size: octal(sizePax.length, 12) }), sizePax),
      member(rawHeader({ name: "sized", size: octal(0, 12) }), encodeText("abc")),
      member(rawHeader({ name: "plain" })),
    );
    expect(scan(tar).map((e) => [e.path, e.data.length])).toEqual([
      [long, 0],
      [paxPath, 0],
      ["sized", 3],
      ["plain", 0],
    ]);
  });

  it("ends at a size field without digits, and refuses a member cut short, naming it", () => {
    const bad = concat(member(rawHeader({ name: "a" })), member(rawHeader({ name: "b", size: "zz\0" })), member(rawHeader({ name: "c" })));
    expect(scan(bad).map((e) => e.path)).toEqual(["a"]);
    const cut = member(rawHeader({ name: "big", size: octal(2000, 12) }), new Uint8Array(700).fill(7)).subarray(0, 512 + 700);
    const message = "Not a readable tar archive: the member big is cut short (its header states 2,000 bytes; the archive ends after 700).";
    expect(() => scan(cut)).toThrow(message);
    // Passed over or not, the member is told.
    expect(() => scan(cut, { select: () => false })).toThrow(message);
    // The data whole but the last block's padding missing: nothing is lost, the member reads.
    const unpadded = member(rawHeader({ name: "small", size: octal(700, 12) }), new Uint8Array(700).fill(7)).subarray(0, 512 + 700);
    expect(scan(unpadded)[0].data.length).toBe(700);
  });

  it("fails past the member cap", () => {
    const tar = concat(...Array.from({ length: 4 }, (_, i) => member(rawHeader({ name: `m${i}` }))));
    expect(() => scan(tar, { limits: { ...limits, maxEntries: 3 } })).toThrow(/too many members/);
    expect(scan(tar, { limits: { ...limits, maxEntries: 4 } })).toHaveLength(4);
  });

  it("reports progress from offset 0 and at the end", () => {
    const stages: string[] = [];
    scan(concat(member(rawHeader({ name: "a" }))), { onStage: (s, m, p) => stages.push(`${s} ${p} ${m}`) });
    expect(stages[0]).toMatch(/^tar-start 38 Starting TAR scan/);
    expect(stages[1]).toBe("tar-progress 38 Scanning TAR archive at 0 bytes...");
    expect(stages.at(-1)).toBe("tar-done 55 TAR scan finished (1 entries).");
  });

  it("reads GNU base-256 sizes", () => {
    const h = new Uint8Array(512);
    h[124] = 0x80;
    h[135] = 0x10;
    expect(readTarNumber(h, 124, 12)).toBe(16);
  });
});

describe("buildUstarArchive", () => {
  const entry = (path: string, text = "data", extra: Partial<ArchiveEntry> = {}): ArchiveEntry => ({ path, data: encodeText(text), ...extra });

  it("writes version 00, a checksum ending NUL and blank, and two zero blocks", () => {
    const tar = buildUstarArchive([entry("odb/a", "x", { mode: 0o600, mtime: 1000 })], NOW);
    expect(tar.length).toBe(512 * 4);
    expect(new TextDecoder().decode(tar.subarray(263, 265))).toBe("00");
    expect([tar[154], tar[155]]).toEqual([0, 0x20]);
    const sumField = parseInt(new TextDecoder().decode(tar.subarray(148, 154)), 8);
    const copy = tar.slice(0, 512);
    copy.fill(0x20, 148, 156);
    expect(sumField).toBe(copy.reduce((n, b) => n + b, 0));
    expect(scan(tar)).toEqual([{ path: "odb/a", data: encodeText("x"), mode: 0o600, mtime: 1000 }]);
  });

  it.each([
    { name: "a path of 99 bytes", path: `odb/${"a".repeat(95)}` },
    { name: "a long path split into prefix and name", path: `odb/${"d".repeat(120)}/${"f".repeat(90)}` },
    { name: "a long segment carried by a pax header", path: `odb/${"s".repeat(300)}` },
    { name: "a long non-ASCII path", path: `odb/${"ü".repeat(80)}/${"é".repeat(60)}` },
  ])("never cuts $name", ({ path }) => {
    expect(scan(buildUstarArchive([entry(path)], NOW))[0].path).toBe(path);
  });

  it.each([
    ["/odb/matrix/matrix", "odb/matrix/matrix"],
    ["../../etc/passwd", "etc/passwd"],
    ["odb/./steps//pcb/../profile", "odb/steps/profile"],
    ["C:\\odb\\x", "C:/odb/x"],
  ])("writes %s as %s", (input, written) => {
    expect(safeArchivePath(input)).toBe(written);
    expect(scan(buildUstarArchive([entry(input)], NOW))[0].path).toBe(written);
  });
});
