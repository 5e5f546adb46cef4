// The test host stores downloads as the desktop host does: a name too long for the file system
// is shortened with its ending kept, and an export whose file could not be stored fails with the
// reason instead of announcing a download.
import { copyFileSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { expect, FIXTURES, importIdfSample, test } from "./fixtures";

// 82 Chinese characters: "<stem>.emn" is 250 bytes, near the most a file name may hold, and
// "<stem>_cleaned_idf.zip" (262 bytes) is more than any Linux file system takes.
const LONG_STEM = "板".repeat(82);

test("an export of a board with a 250-byte file name is stored under a shortened name that keeps its ending", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-long-"));
  try {
    for (const ext of ["emn", "emp"]) copyFileSync(path.join(FIXTURES, "idf", `idf3-sample.${ext}`), path.join(folder, `${LONG_STEM}.${ext}`));
    // Only components whose part is in the library are active, and only active ones are exported.
    for (const partNumber of ["pn-cap", "pn-cc1210", "connector", "pn-pal16l8-plcc", "pn-hs346-dip"]) {
      expect((await host.invoke("db_upsert_part", { part: { partNumber, power: 0.1 } })).ok).toBe(true);
    }
    await page.goto(host.url + "/");
    await host.answerNextDialog(path.join(folder, `${LONG_STEM}.emn`));
    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Import IDF..." }).click();
    await expect(page.getByRole("status")).toContainText("11 components");

    const download = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export IDF" }).click();
    const stored = `${"板".repeat(79)}_cleaned_idf.zip`;
    expect((await download).suggestedFilename()).toBe(stored);
    const downloads = (await host.invoke("fs_get_downloads_dir")).value as string;
    expect(readdirSync(downloads)).toEqual([stored]);
    await expect(page.getByText("FloTHERM export complete").first()).toBeVisible();
    await expect(page.getByText(`${stored} download started`).first()).toBeVisible();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("an export into a Downloads folder that is a regular file fails with the reason", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-nofolder-"));
  try {
    const downloads = (await host.invoke("fs_get_downloads_dir")).value as string;
    writeFileSync(downloads, "a file where the folder should be");
    await importIdfSample(page, host, folder);

    let downloaded = false;
    page.on("download", () => (downloaded = true));
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export ECXML" }).click();
    await expect(page.getByText("Cleaned ECXML export failed").first()).toBeVisible();
    await expect(page.getByText(`${downloads} is not a folder`).first()).toBeVisible();
    await expect(page.getByText(/download started/)).toHaveCount(0);
    expect(downloaded).toBe(false);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
