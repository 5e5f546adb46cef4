// The preview's peak memory over the unpacked size, for scripts/bench.d/odb.sh. It runs only when
// TOBRISK_ODB_MEMORY_PROBE names the archive to read, in a process of its own (--pool=forks),
// and prints "sample odb-preview-bench10k-peak-memory-ratio <peak / unpacked> x".
import { readFileSync } from "node:fs";
import { describe, it } from "vitest";

import { parseOdbPreview } from "../browser/preview";

const archive = process.env.TOBRISK_ODB_MEMORY_PROBE;

describe.skipIf(!archive)("odb preview memory", () => {
  it("reads the archive once and reports its peak resident memory", async () => {
    const name = archive!.split("/").pop()!;
    const unpacked = Number(process.env.TOBRISK_ODB_MEMORY_UNPACKED);
    const bytes = readFileSync(archive!);
    const file = new File([bytes], name);
    globalThis.gc?.();
    const before = process.memoryUsage().rss;
    const peakBefore = process.resourceUsage().maxRSS * 1024;
    const result = await parseOdbPreview(file, { rotationMode: "raw" });
    const peak = process.resourceUsage().maxRSS * 1024;
    // The high-water mark only moves once the parse passes everything the process held before.
    const used = peak - Math.max(before, peakBefore > before ? before : peakBefore);
    if (result.count === 0) throw new Error("no components");
    process.stdout.write(`sample odb-preview-bench10k-peak-memory-ratio ${(used / unpacked).toFixed(3)} x\n`);
    process.stdout.write(`sample odb-preview-bench10k-peak-memory ${(used / 1048576).toFixed(1)} MB\n`);
  }, 120_000);
});
