// An import against a library of 100,000 parts, as a user makes it in the page through the test
// host: the real ODB++ fixture and the IDF 3.0 sample pair, timed from the menu click to the
// status bar showing the board. Writes "sample" records to the path in TOBRISK_BENCH_OUT.
import { appendFileSync, copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "@playwright/test";

import { expect, FIXTURES, test } from "../e2e/fixtures";

const LIBRARY_PARTS = 100_000;
const CHUNK = 10_000;
const RUNS = 5;

async function importBoard(page: Page, item: string, shows: string): Promise<number> {
  await page.getByRole("menuitem", { name: "File" }).click();
  const started = Date.now();
  await page.getByRole("menuitem", { name: item }).click();
  await expect(page.getByRole("status")).toContainText(shows, { timeout: 120_000 });
  return Date.now() - started;
}

test("an import against a library of 100,000 parts", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-library-bench-"));
  const out = process.env.TOBRISK_BENCH_OUT;
  const sample = (name: string, ms: number) => {
    const line = `sample ${name} ${ms} ms\n`;
    if (out) appendFileSync(out, line);
    else process.stdout.write(line);
  };
  try {
    for (const name of ["idf3-sample.emn", "idf3-sample.emp"]) copyFileSync(path.join(FIXTURES, "idf", name), path.join(folder, name));
    // First against an empty library, the floor on this machine now; then against 100,000 parts.
    for (const library of ["empty-library", "100k-library"]) {
      if (library === "100k-library") {
        for (let from = 0; from < LIBRARY_PARTS; from += CHUNK) {
          const rows = Array.from({ length: CHUNK }, (_, i) => ({ partNumber: `PN-${from + i}`, power: 0.1, height: 1.2, materialName: "Silicon" }));
          expect((await host.invoke("db_import_rows", { rows })).ok).toBe(true);
        }
      }
      for (let run = 0; run < RUNS; run++) {
        await page.goto(host.url + "/");
        await host.answerNextDialog(path.join(FIXTURES, "odb", "altium-praxis.tgz"));
        sample(`odb-import-altium-praxis-${library}`, await importBoard(page, "Import ODB++...", "303 components"));
        if (library === "100k-library") await expect(page.getByRole("status")).toContainText(/Library: 100\D?000 parts/);
        await page.goto(host.url + "/");
        await host.answerNextDialog(path.join(folder, "idf3-sample.emn"));
        sample(`idf-import-sample-${library}`, await importBoard(page, "Import IDF...", "11 components"));
      }
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
