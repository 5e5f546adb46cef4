// The ODB++ preview of a synthetic 10,000-component job (~20 MB unpacked) in Node, from the
// archive's bytes to the result, for both containers. scripts/bench.d/odb.sh prints the figures;
// on its own: npx vitest bench --run import/odb/bench/preview.bench.ts
import { bench, describe } from "vitest";

import { encodeText } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";
import { parseOdbPreview } from "../browser/preview";
import { syntheticOdbJob } from "./syntheticJob";

const entries = Object.entries(syntheticOdbJob({ components: 10_000 })).map(([path, text]) => ({ path, data: encodeText(text) }));
const unpacked = entries.reduce((n, e) => n + e.data.length, 0);
const tgz = new File([(await writeArchive(entries, "bench10k.tgz")) as BlobPart], "bench10k.tgz");
const zip = new File([(await writeArchive(entries, "bench10k.zip")) as BlobPart], "bench10k.zip");
// The memory probe and the desktop benchmark read the same archive from a file.
if (process.env.TOBRISK_ODB_BENCH_OUT) {
  const { writeFileSync } = await import("node:fs");
  writeFileSync(process.env.TOBRISK_ODB_BENCH_OUT, new Uint8Array(await tgz.arrayBuffer()));
  writeFileSync(`${process.env.TOBRISK_ODB_BENCH_OUT}.size`, String(unpacked));
}
console.error(`synthetic job: ${entries.length} members, ${unpacked.toLocaleString()} bytes unpacked, tgz ${tgz.size.toLocaleString()} bytes`);

describe("odb preview", () => {
  bench(
    "odb-preview-bench10k-tgz",
    async () => {
      const r = await parseOdbPreview(tgz, { rotationMode: "raw" });
      if (r.count !== 10_000) throw new Error(`expected 10000 components, got ${r.count}`);
    },
    { iterations: 5, warmupIterations: 1, time: 0 },
  );
  bench(
    "odb-preview-bench10k-zip",
    async () => {
      const r = await parseOdbPreview(zip, { rotationMode: "raw" });
      if (r.count !== 10_000) throw new Error(`expected 10000 components, got ${r.count}`);
    },
    { iterations: 5, warmupIterations: 1, time: 0 },
  );
});
