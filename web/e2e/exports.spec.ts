import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "@playwright/test";

import { expect, importIdfSample, test, type TestHost } from "./fixtures";

async function importSample(page: Page, host: TestHost, folder: string) {
  // Only components whose part is in the library are active, and only active ones are exported.
  for (const partNumber of ["pn-cap", "pn-cc1210", "connector", "pn-pal16l8-plcc", "pn-hs346-dip"]) {
    expect((await host.invoke("db_upsert_part", { part: { partNumber, power: 0.1 } })).ok).toBe(true);
  }
  await importIdfSample(page, host, folder);
}

test("Tool > Export Thermal Via ECXML offers the library's via material and downloads the via blocks", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-export-"));
  try {
    await importSample(page, host, folder);
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export Thermal Via ECXML" }).click();
    const dialog = page.getByRole("dialog", { name: "Export Thermal Via ECXML" });
    await expect(dialog.getByRole("combobox", { name: "Material" })).toHaveText("Via-3810");
    await expect(dialog.getByLabel("PCB Thickness (mm)")).toHaveValue("1.5748");
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: "Export" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe("idf3-sample_thermal_via_both.ecxml");
    const xml = readFileSync(await file.path(), "utf8");
    expect(xml).toContain("<name>Via-3810</name>");
    expect(xml.match(/<name>TVIA_/g)).toHaveLength(11);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("Tool > Export ECXML downloads the cleaned ECXML of the imported IDF sample", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-export-"));
  try {
    await importSample(page, host, folder);

    const download = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export ECXML" }).click();
    const file = await download;
    expect(file.suggestedFilename()).toBe("idf3-sample_cleaned.ecxml");
    const xml = readFileSync(await file.path(), "utf8");
    expect(xml.startsWith('<?xml version="1.0" encoding="UTF-8" standalone="no" ?>\n<neutralXML>\n')).toBe(true);
    expect(xml.match(/<solid3dBlock>/g)).toHaveLength(11);
    await expect(page.getByText("Cleaned ECXML export complete")).toBeVisible();
    await expect(page.getByText(/idf3-sample_cleaned\.ecxml download started/)).toBeVisible();

    const idf = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export IDF" }).click();
    expect((await idf).suggestedFilename()).toBe("idf3-sample_cleaned_idf.zip");
    await expect(page.getByText("FloTHERM export complete")).toBeVisible();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("Tool > Export ECXML names the file it wrote when Downloads already holds one of that name", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-export-"));
  try {
    const downloads = (await host.invoke("fs_get_downloads_dir")).value as string;
    mkdirSync(downloads, { recursive: true });
    writeFileSync(path.join(downloads, "idf3-sample_cleaned.ecxml"), "an earlier export");
    await importSample(page, host, folder);

    const download = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export ECXML" }).click();
    expect((await download).suggestedFilename()).toBe("idf3-sample_cleaned (1).ecxml");
    await expect(page.getByText(/idf3-sample_cleaned \(1\)\.ecxml download started/)).toBeVisible();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("Tool > Export IDF, Export ECXML, Export STEP Solid and the Excel export with no board say so", async ({ page, host }) => {
  await page.goto(host.url + "/");
  for (const [entry, title] of [
    ["Export IDF", "FloTHERM export failed"],
    ["Export ECXML", "Cleaned ECXML export failed"],
    ["Export FloEFD EDA Bridge (Excel)", "Excel export failed"],
    ["Export STEP Solid", "STEP export failed"],
  ]) {
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: entry }).click();
    await expect(page.getByText(title)).toBeVisible();
  }
  await expect(page.getByText("No board is loaded. Import an IDF or ODB++ board first.").first()).toBeVisible();
});
