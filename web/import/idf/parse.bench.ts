// Reading the 10,000-placement pair. Run: npx vitest bench --run import/idf
// Prints the first (cold) reading as well, since a user imports a board once.

import { readFileSync } from "node:fs";
import path from "node:path";
import { bench, describe } from "vitest";
import { parseEmn } from "./emn";
import { parseEmpDetailed, parseEmpPartGeometry } from "./emp";

const fixtures = process.env.TOBRISK_FIXTURES ?? path.resolve(import.meta.dirname, "../../../../shared/fixtures");
const emnText = readFileSync(path.join(fixtures, "idf", "bench10k.emn"), "utf8");
const empText = readFileSync(path.join(fixtures, "idf", "bench10k.emp"), "utf8");

function readPair(): number {
  const emn = parseEmn(emnText);
  const emp = parseEmpDetailed(empText);
  let points = 0;
  for (const definition of emp.components) points += parseEmpPartGeometry(definition.geometryLines).length;
  return emn.components.length + points;
}

const started = performance.now();
readPair();
console.log(`bench10k.emn + bench10k.emp, first reading: ${(performance.now() - started).toFixed(1)} ms`);

describe("IDF readers", () => {
  bench("parseEmn + parseEmpDetailed + part outlines, bench10k pair", () => {
    readPair();
  });
});
