import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { expect, FIXTURES, test } from "./fixtures";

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
  await expect(page.getByRole("region", { name: "Board summary" })).toContainText("top 302, bottom 1");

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
