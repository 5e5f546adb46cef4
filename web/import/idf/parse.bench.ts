// Reading the 10,000-placement pair. scripts/bench.d/idf-import.sh prints its figure; on its own:
// npx vitest bench --run import/idf/parse.bench.ts

import { readFileSync } from "node:fs";
import path from "node:path";
import { bench, describe } from "vitest";
import { parseEmn } from "./emn";
import { parseEmpDetailed, parseEmpPartGeometry } from "./emp";
import { fixturePath } from "../../testing/fixtures";

const fixtures = fixturePath();
const emnText = readFileSync(path.join(fixtures, "idf", "bench10k.emn"), "utf8");
const empText = readFileSync(path.join(fixtures, "idf", "bench10k.emp"), "utf8");

function readPair(): number {
  const emn = parseEmn(emnText);
  const emp = parseEmpDetailed(empText);
  let points = 0;
  for (const definition of emp.components) points += parseEmpPartGeometry(definition.geometryLines).length;
  return emn.components.length + points;
}

describe("IDF readers", () => {
  // parseEmn + parseEmpDetailed + every part outline
  bench("idf-parse-bench10k", () => {
    readPair();
  });
});
