// The import's own work on the 10,000-placement pair: decoding, parsing, building the project in
// millimetres, normalising it as the store does, and matching it against a library that holds
// every part of the pair. Run: npx vitest bench --run import/idf/importFlow
// Prints the first (cold) run as well, since a user imports a board once. Aim: at most 300 ms.

import { readFileSync } from "node:fs";
import path from "node:path";
import { bench, describe } from "vitest";

import type { PartRecord } from "@/library/records";
import { normalizePcbProject } from "@/project/normalize";

import { decodeIdfText } from "./decode";
import { parseEmp } from "./emp";
import { buildIdfProjectFromTexts, matchIdfProjectToLibrary } from "./importFlow";

const fixtures = process.env.TOBRISK_FIXTURES ?? path.resolve(import.meta.dirname, "../../../../shared/fixtures");
const emnBytes = new Uint8Array(readFileSync(path.join(fixtures, "idf", "bench10k.emn")));
const empBytes = new Uint8Array(readFileSync(path.join(fixtures, "idf", "bench10k.emp")));

const library: PartRecord[] = parseEmp(decodeIdfText(empBytes)).map((d, i) => ({
  id: i + 1,
  partNumber: d.partNumber ?? "",
  vendorCode: null,
  description: `part ${i}`,
  power: 0.01 * (i % 50),
  rja: null,
  rjb: 10,
  rjc: 5,
  tjLimit: 125,
  tcLimit: null,
  packageType: d.packageType ?? null,
  footprint: null,
  height: null,
  thermalModelPath: null,
  materialName: "Typical Plastic Package",
  createdAt: "",
  updatedAt: "",
}));

function importPair(): number {
  const { project } = buildIdfProjectFromTexts(decodeIdfText(emnBytes), decodeIdfText(empBytes));
  const matched = matchIdfProjectToLibrary(normalizePcbProject(project), library);
  return normalizePcbProject(matched.project) === null ? 0 : matched.matched;
}

const started = performance.now();
const matched = importPair();
console.log(
  `bench10k.emn + bench10k.emp decoded, parsed, built, normalised and matched (${matched} matched), first run: ${(performance.now() - started).toFixed(1)} ms`,
);

describe("IDF import", () => {
  bench("decode + parse + build + normalise + match, bench10k pair", () => {
    importPair();
  });
});
