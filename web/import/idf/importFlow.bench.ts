// The import's own work on the 10,000-placement pair: decoding, parsing, building the project in
// millimetres, normalising it as the store does, and matching it against a library that holds
// every part of the pair. scripts/bench.d/idf-import.sh prints its figure; on its own:
// npx vitest bench --run import/idf/importFlow.bench.ts

import { readFileSync } from "node:fs";
import path from "node:path";
import { bench, describe } from "vitest";

import type { PartRecord } from "@/project/libraryRecords";
import { normalizePcbProject } from "@/project/normalize";
import { partRecord } from "@/testing/hostReplies";

import { decodeIdfText } from "./decode";
import { parseEmp } from "./emp";
import { buildIdfProjectFromTexts, matchIdfProjectToLibrary } from "./importFlow";
import { fixturePath } from "../../testing/fixtures";

const fixtures = fixturePath();
const emnBytes = new Uint8Array(readFileSync(path.join(fixtures, "idf", "bench10k.emn")));
const empBytes = new Uint8Array(readFileSync(path.join(fixtures, "idf", "bench10k.emp")));

const library: PartRecord[] = parseEmp(decodeIdfText(empBytes)).map((d, i) =>
  partRecord({
    id: i + 1,
    partNumber: d.partNumber ?? "",
    description: `part ${i}`,
    power: 0.01 * (i % 50),
    rjb: 10,
    rjc: 5,
    tjLimit: 125,
    packageType: d.packageType ?? null,
    materialName: "Typical Plastic Package",
    createdAt: "",
    updatedAt: "",
  }),
);

function importPair(): number {
  const { project } = buildIdfProjectFromTexts(decodeIdfText(emnBytes), decodeIdfText(empBytes));
  const matched = matchIdfProjectToLibrary(normalizePcbProject(project), library);
  return normalizePcbProject(matched.project) === null ? 0 : matched.matched;
}

describe("IDF import", () => {
  // decode + parse + build + normalise + match
  bench("idf-import-flow-bench10k", () => {
    importPair();
  });
});
