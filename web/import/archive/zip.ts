// The zip container through JSZip: reading with caps on member count and inflated size, and
// writing stored (uncompressed) records with a folder record for every parent folder.
import JSZip from "jszip";
import { safeArchivePath } from "./tar";
import { decodeMemberName } from "./text";
import type { ArchiveEntry, ArchiveLimits, ArchiveStageCallback } from "./types";
import { normalizeEntryPath, tooLargeError, tooManyEntriesError, UNREAD_MEMBER } from "./types";

interface StreamHelper {
  on(event: "data", cb: (chunk: Uint8Array) => void): StreamHelper;
  on(event: "error", cb: (e: Error) => void): StreamHelper;
  on(event: "end", cb: () => void): StreamHelper;
  resume(): StreamHelper;
  pause(): StreamHelper;
}

/** Inflates one member, stopping as soon as the running total passes the cap. */
function inflateMember(file: JSZip.JSZipObject, budget: { left: number }, limits: ArchiveLimits): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const chunks: Uint8Array[] = [];
    let length = 0;
    let done = false;
    const stream = (file as unknown as { internalStream(t: string): StreamHelper }).internalStream("uint8array");
    stream
      .on("data", (chunk: Uint8Array) => {
        if (done) return;
        length += chunk.length;
        if (length > budget.left) {
          done = true;
          stream.pause();
          reject(tooLargeError(limits));
          return;
        }
        chunks.push(chunk);
      })
      .on("error", (e: Error) => {
        if (done) return;
        done = true;
        reject(e);
      })
      .on("end", () => {
        if (done) return;
        done = true;
        budget.left -= length;
        if (chunks.length === 1) {
          resolve(chunks[0]);
          return;
        }
        const out = new Uint8Array(length);
        let offset = 0;
        for (const c of chunks) {
          out.set(c, offset);
          offset += c.length;
        }
        resolve(out);
      })
      .resume();
  });
}

export async function readZipEntries(
  bytes: Uint8Array,
  options: { onStage?: ArchiveStageCallback; limits: ArchiveLimits; select?: (path: string) => boolean },
): Promise<ArchiveEntry[]> {
  const { onStage, limits, select } = options;
  onStage?.("zip-start", "Inflating ZIP entries...", 15);
  const zip = await JSZip.loadAsync(bytes, {
    decodeFileName: (name: string[] | Uint8Array | Buffer) => decodeMemberName(Uint8Array.from(name as ArrayLike<number>)),
  } as JSZip.JSZipLoadOptions);
  const files = Object.values(zip.files);
  if (files.length > limits.maxEntries) throw tooManyEntriesError(limits);
  const budget = { left: limits.maxInflatedBytes };
  const entries: ArchiveEntry[] = [];
  for (const file of files) {
    if (file.dir) continue;
    const path = normalizeEntryPath(file.name);
    if (select && !select(path)) {
      entries.push({ path, data: UNREAD_MEMBER });
      continue;
    }
    const data = await inflateMember(file, budget, limits);
    // JSZip hands out its own buffer for stored members; the entry owns a copy.
    entries.push({ path, data: data.buffer === bytes.buffer ? data.slice() : data });
  }
  onStage?.("zip-done", `ZIP entries loaded (${entries.length.toLocaleString()}).`, 55);
  return entries;
}

export async function writeZipArchive(entries: readonly ArchiveEntry[]): Promise<Uint8Array> {
  const zip = new JSZip();
  const date = new Date();
  const folders = new Set<string>();
  for (const entry of entries) {
    const path = safeArchivePath(entry.path);
    if (path === "") continue;
    const segments = path.split("/");
    for (let i = 1; i < segments.length; i++) {
      const folder = segments.slice(0, i).join("/");
      if (folders.has(folder)) continue;
      folders.add(folder);
      zip.file(`${folder}/`, null, { dir: true, date, createFolders: false });
    }
    zip.file(path, entry.data, { binary: true, date, createFolders: false });
  }
  return zip.generateAsync({ type: "uint8array", compression: "STORE" });
}
