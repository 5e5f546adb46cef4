import { defineConfig } from "@playwright/test";

import base from "../playwright.config";

// Benchmarks in Debian's Chromium through the test host; never run by the test suite.
export default defineConfig({
  ...base,
  testDir: ".",
  testMatch: "*.bench.spec.ts",
  // The views benchmark runs with its own browser settings (views/playwright.config.ts).
  testIgnore: "views/**",
  outputDir: "../../test-output/bench",
  fullyParallel: false,
  workers: 1,
  timeout: 300_000,
  reporter: [["list"]],
});
