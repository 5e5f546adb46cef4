import { defineConfig } from "@playwright/test";

// Frame-time benchmarks of the board views in Debian's Chromium; run by scripts/bench.d/views.sh,
// never by the test suite.
export default defineConfig({
  testDir: ".",
  testMatch: "*.bench.spec.ts",
  outputDir: "../../../test-output/views-bench",
  workers: 1,
  retries: 0,
  timeout: 600_000,
  reporter: [["line"]],
  use: {
    browserName: "chromium",
    headless: true,
    viewport: { width: 1366, height: 768 },
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: ["--no-sandbox", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    },
  },
});
