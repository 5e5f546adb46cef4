import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import JSZip from "jszip";
import type { Page } from "@playwright/test";

import { expect, FIXTURES, test } from "./fixtures";

async function menu(page: Page, title: string, item: string) {
  await page.getByRole("menuitem", { name: title }).click();
  await page.getByRole("menuitem", { name: item, exact: true }).click();
}

/** Export ODB++ downloads the re-packed archive of the board. */
async function exportOdb(page: Page): Promise<string> {
  const download = page.waitForEvent("download");
  await menu(page, "Tool", "Export ODB++");
  return (await download).suggestedFilename();
}

/** The source column of the layer material map's table, one per layer. */
async function layerMapSources(page: Page): Promise<string[]> {
  const download = page.waitForEvent("download");
  await menu(page, "Tool", "Export Layer Material Map");
  const zip = await JSZip.loadAsync(readFileSync(await (await download).path()));
  const table = (await zip.file("layer_map.csv")!.async("string")).split("\n").slice(1);
  return [...new Set(table.map((row) => row.split(",").at(-1) ?? ""))];
}

test("importing the real ODB++ archive loads 303 components through the worker and opens its diagnostics", async ({ page, host }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(host.url + "/");
  await page.getByRole("menuitem", { name: "File" }).click();
  const chooser = page.waitForEvent("filechooser");
  await page.getByRole("menuitem", { name: "Import ODB++..." }).click();
  await (await chooser).setFiles(path.join(FIXTURES, "odb", "altium-praxis.tgz"));

  const dialog = page.getByRole("dialog");
  await expect(dialog).toContainText("ODB Diagnostics", { timeout: 30_000 });
  await expect(dialog).toContainText("0 error(s)");
  await expect(dialog).toContainText("303 components");
  await expect(dialog).toContainText("152.400 x 79.500 mm");
  const download = page.waitForEvent("download");
  await dialog.getByRole("button", { name: "Export JSON" }).click();
  expect((await download).suggestedFilename()).toBe("altium-praxis_diagnostics.json");
  await dialog.getByRole("button", { name: "Close" }).click();

  const status = page.getByRole("status");
  await expect(status).toContainText("303 components");
  await expect(status).toContainText("altium-praxis.tgz");
  // The placements are listed under their part numbers.
  const list = page.getByRole("region", { name: "Component list" });
  await expect(list.getByRole("row", { name: /^Group / }).first()).toBeVisible();

  // Diagnostics on Home reopens the kept data.
  await page.getByRole("menuitem", { name: "Tool" }).click();
  await page.getByRole("menuitem", { name: "Diagnostics" }).click();
  await expect(page.getByRole("dialog")).toContainText("ODB Diagnostics");
  expect(errors).toEqual([]);
});

test("a zip that is no archive ends the import with its error and the import can run again", async ({ page, host }) => {
  await page.goto(host.url + "/");
  for (let i = 0; i < 2; i++) {
    await page.getByRole("menuitem", { name: "File" }).click();
    const chooser = page.waitForEvent("filechooser");
    await page.getByRole("menuitem", { name: "Import ODB++..." }).click();
    await (await chooser).setFiles({ name: "broken.zip", mimeType: "application/zip", buffer: Buffer.from("not a zip") });
    const log = path.join(host.home, ".tobrisk", "tobrisk.log");
    const failures = () => (existsSync(log) ? readFileSync(log, "utf8").match(/ODB\+\+ process error: /g)?.length ?? 0 : 0);
    await expect.poll(failures, { timeout: 15_000 }).toBe(i + 1);
    await expect(page.getByRole("progressbar")).toHaveCount(0);
  }
  await page.getByRole("menuitem", { name: "Tool" }).click();
  await page.getByRole("menuitem", { name: "Diagnostics" }).click();
  await expect(page.getByRole("dialog")).toContainText("No diagnostics available yet");
});

test("away from Home, Diagnostics is enabled and reports that nothing was imported", async ({ page, host }) => {
  await page.goto(host.url + "/settings");
  await page.getByRole("menuitem", { name: "Tool" }).click();
  const item = page.getByRole("menuitem", { name: "Diagnostics" });
  await expect(item).not.toHaveAttribute("aria-disabled", "true");
  await item.click();
  await expect(page.getByText("Please import an IDF file first.")).toBeVisible();
});

test("an archive chosen in the open dialog re-exports after a visit to another page and after a reopen", async ({ page, host }) => {
  // Two reads of the archive and four exports: near the default limit on a busy machine.
  test.slow();
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-odb-"));
  try {
    const archive = path.join(folder, "altium-praxis.tgz");
    copyFileSync(path.join(FIXTURES, "odb", "altium-praxis.tgz"), archive);
    await page.goto(host.url + "/");
    await host.answerNextDialog(archive);
    await menu(page, "File", "Import ODB++...");
    await expect(page.getByRole("dialog")).toContainText("ODB Diagnostics", { timeout: 30_000 });
    await page.getByRole("dialog").getByRole("button", { name: "Close" }).click();
    await expect(page.getByRole("status")).toContainText("303 components");
    const dialogs = await host.dialogs();
    expect(dialogs.at(-1)).toMatchObject({ kind: "open", title: "Select ODB++ Archive", filterName: "ODB++ Archive", extensions: ["zip", "tgz", "tar.gz"] });

    // Another page and back: the archive of this session is still there for both exports.
    await menu(page, "Library", "Components Library");
    await expect(page).toHaveURL(/\/library/);
    await menu(page, "File", "Home");
    await expect(page).toHaveURL(host.url + "/");
    await expect(page.getByRole("region", { name: "Component list" }).getByRole("row", { name: /^Group / }).first()).toBeVisible();
    expect(await exportOdb(page)).toBe("altium-praxis_floefd_odbpp.tgz");
    expect(await layerMapSources(page)).toContain("odb_geometry");

    // A reopen (the autosave wrote the project with the archive's path) re-reads the archive.
    await expect.poll(async () => (await host.invoke("settings_get")).value, { timeout: 15_000 }).toMatchObject({ activeProjectPath: expect.stringMatching(/\.brevix$/) });
    await page.goto(host.url + "/");
    await expect(page.getByRole("status")).toContainText("303 components");
    // The first export's file is in Downloads: this one is stored beside it under a free name.
    expect(await exportOdb(page)).toBe("altium-praxis_floefd_odbpp (1).tgz");
    expect(await layerMapSources(page)).toContain("odb_geometry");

    // Once the archive is gone, the exports say so.
    rmSync(archive);
    await menu(page, "Tool", "Export ODB++");
    await expect(page.getByText(`The ODB++ archive of this board is not found any more: ${archive}`)).toBeVisible();
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("a failed import says why in a toast and keeps the open board", async ({ page, host }) => {
  await page.goto(host.url + "/");
  await host.answerNextDialog(path.join(FIXTURES, "odb", "altium-praxis.tgz"));
  await menu(page, "File", "Import ODB++...");
  // The diagnostics dialog opens after the status bar has the board: wait for it, then close it.
  const diagnostics = page.getByRole("dialog");
  await expect(diagnostics).toContainText("ODB Diagnostics", { timeout: 30_000 });
  await diagnostics.getByRole("button", { name: "Close" }).click();
  await expect(diagnostics).toBeHidden();
  await expect(page.getByRole("status")).toContainText("303 components");
  const chooser = page.waitForEvent("filechooser");
  await menu(page, "File", "Import ODB++...");
  await (await chooser).setFiles({ name: "cut.tgz", mimeType: "application/gzip", buffer: Buffer.from([0x1f, 0x8b, 8, 0, 0, 0]) });
  await expect(page.getByText("cut.tgz: Not a readable tgz archive: it is damaged, cut short or not gzip data.")).toBeVisible();
  await expect(page.getByRole("status")).toContainText("303 components");
});
