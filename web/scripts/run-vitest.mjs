// Runs Vitest and prints the one closing line CI reads: "N passed, N failed".
import { spawnSync } from "node:child_process";
import { readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const report = path.join(tmpdir(), `tobrisk-vitest-${process.pid}.json`);
const run = spawnSync(
  "npx",
  ["vitest", "run", "--reporter=default", "--reporter=json", `--outputFile.json=${report}`, ...process.argv.slice(2)],
  { stdio: "inherit" },
);
let passed = 0;
let failed = 0;
try {
  const result = JSON.parse(readFileSync(report, "utf8"));
  passed = result.numPassedTests;
  // A file that fails to load (or fails outside its tests) holds no failed test: count each such
  // file once, so the line never reads "0 failed" while a file failed.
  const files = Array.isArray(result.testResults) ? result.testResults : null;
  const failedFiles = files
    ? files.filter((f) => f.status === "failed" && !(f.assertionResults ?? []).some((a) => a.status === "failed")).length
    : (result.numFailedTestSuites ?? 0);
  failed = result.numFailedTests + failedFiles + (result.numRuntimeErrorTestSuites ?? 0);
  rmSync(report, { force: true });
} catch {
  failed = Math.max(failed, 1);
}
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(run.status === 0 && failed === 0 ? 0 : 1);
