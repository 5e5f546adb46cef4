// Runs the Playwright tests and prints the one closing line CI reads: "N passed, N failed".
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";

const report = "../test-output/e2e-report.json";
const run = spawnSync("npx", ["playwright", "test", ...process.argv.slice(2)], { stdio: "inherit" });
let passed = 0;
let failed = 0;
try {
  const { stats } = JSON.parse(readFileSync(report, "utf8"));
  passed = stats.expected + (stats.flaky ?? 0);
  failed = stats.unexpected;
} catch {
  failed = 1;
}
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(run.status === 0 && failed === 0 ? 0 : 1);
