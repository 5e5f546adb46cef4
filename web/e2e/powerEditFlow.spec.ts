// A thermal engineer's first session: import a board, type a power, save, clear, reopen from the
// Workspace page and hand the power list on. The typed power must reach the reopened project and
// the workbook.
import path from "node:path";
import * as XLSX from "@e965/xlsx";

import { expect, FIXTURES, test } from "./fixtures";

test("a typed power survives save, clear and reopening from Workspace and reaches the workbook", async ({ page, host }) => {
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(m.text());
  });
  expect((await host.invoke("db_upsert_part", { part: { partNumber: "pn-cc1210", power: 0.25 } })).ok).toBe(true);
  await page.setViewportSize({ width: 1024, height: 640 });
  await page.goto(host.url + "/");
  await host.answerNextDialog(path.join(FIXTURES, "idf", "idf3-sample.emn"));
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Import IDF..." }).click();
  const status = page.getByRole("status");
  await expect(status).toContainText("11 components");
  await expect(status).toContainText("Total Heat: 1.000 W");

  // The group row selects its four placements; one power typed applies to all of them.
  await page.getByRole("region", { name: "Component list" }).getByRole("row", { name: "Group pn-cc1210" }).click();
  await expect(status).toContainText("4 selected");
  await page.locator("input[id$='-power']").fill("2");
  await expect(status).toContainText("Total Heat: 8.000 W");

  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Save Project..." }).click();
  await expect(page.getByText("Project saved")).toBeVisible();
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Clear" }).click();
  await expect(status).toContainText("No project loaded");

  // Clear updates the address; a page load started meanwhile is aborted, so it is tried again.
  await expect(async () => {
    await page.goto(host.url + "/workspace");
  }).toPass({ timeout: 20_000 });
  await page.getByRole("button", { name: "Open", exact: true }).first().click();
  await expect(status).toContainText("11 components");
  await expect(status).toContainText("Total Heat: 8.000 W");

  await page.getByRole("menuitem", { name: "Tool" }).click();
  const download = page.waitForEvent("download");
  await page.getByRole("menuitem", { name: "Export FloEFD EDA Bridge (Excel)" }).click();
  const file = await download;
  expect(file.suggestedFilename()).toBe("idf3-sample_floefd.xlsx");
  const book = XLSX.read(await (await file.createReadStream()).toArray().then((c) => Buffer.concat(c)));
  const rows = XLSX.utils.sheet_to_json<unknown[]>(book.Sheets[book.SheetNames[0]], { header: 1 });
  const powers = Object.fromEntries(rows.slice(2).map((r) => [r[0], r[r.length - 1]]));
  expect(powers).toEqual({ C2: 2, C3: 2, C4: 2, C5: 2 });
  expect(errors).toEqual([]);
});
