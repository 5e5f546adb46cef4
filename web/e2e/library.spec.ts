import * as XLSX from "@e965/xlsx";
import path from "node:path";
import type { Page } from "@playwright/test";

import { expect, test } from "./fixtures";

/**
 * The browser's own alert and confirm boxes, which the desktop window shows as "JavaScript -"
 * boxes: the pages must never raise one. Answers any that comes, and keeps its text.
 */
function nativeDialogs(page: Page): string[] {
  const seen: string[] = [];
  page.on("dialog", (d) => {
    seen.push(d.message());
    void d.dismiss();
  });
  return seen;
}

/** The page's own message box. */
const messageBox = (page: Page) => page.getByTestId("message-box");

function workbookBytes(rows: unknown[][]): Buffer {
  const book = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(book, XLSX.utils.aoa_to_sheet(rows), "Team parts");
  return Buffer.from(XLSX.write(book, { bookType: "xlsx", type: "array" }) as ArrayBuffer);
}

test.describe("Components Library page", () => {
  test("adds, edits, searches and deletes a part", async ({ page, host }) => {
    const dialogs = nativeDialogs(page);
    await page.goto(host.url + "/library");
    await expect(page.getByText("No parts found.")).toBeVisible();

    await page.getByRole("button", { name: "Add New Part" }).click();
    await expect(page.getByRole("heading", { name: "Add Part" })).toBeVisible();
    await page.getByLabel("Part Number *").fill("  LM317T ");
    // A typed number does not make a new part an edit.
    await expect(page.getByRole("heading", { name: "Add Part" })).toBeVisible();
    await page.getByLabel("Vendor Code").fill("TI-317");
    await page.getByLabel("Description").fill("Adjustable regulator");
    await page.getByLabel("Default Power (W)").fill("1.25");
    await page.getByLabel("Tj Limit (°C)").fill("125");
    await page.getByRole("combobox", { name: "Material" }).click();
    await page.getByRole("option", { name: "Silicon" }).click();
    await page.getByTestId("thermal-model-input").setInputFiles({
      name: "lm317.step", mimeType: "application/octet-stream", buffer: Buffer.from("ISO-10303-21;"),
    });
    await expect(page.getByText("lm317.step")).toBeVisible();
    await expect(page.getByRole("button", { name: "Replace Model" })).toBeVisible();
    await page.getByRole("button", { name: "Save" }).click();

    const row = page.getByRole("row", { name: /LM317T/ });
    await expect(row).toContainText("TI-317");
    await expect(row).toContainText("1.25");
    await expect(row).toContainText("Silicon");
    await expect(row.getByRole("link")).toHaveCount(0);
    await row.getByRole("button", { name: "Download Model" }).click();
    await expect.poll(() => host.launched()).toEqual([expect.stringMatching(/^file:\/\/.*lm317\.step$/)]);

    // The stored rja travels back through an edit.
    const stored = await host.invoke("db_get_parts", { q: null });
    await host.invoke("db_upsert_part", { part: { ...(stored.value as object[])[0], rja: 42 } });
    await page.reload();
    await page.getByRole("row", { name: /LM317T/ }).getByRole("button", { name: "Edit" }).click();
    await expect(page.getByLabel("Part Number *")).toHaveValue("LM317T");
    await page.getByLabel("Rjb (K/W)").fill("3.5");
    await page.getByRole("button", { name: "Save" }).click();
    await expect(page.getByRole("row", { name: /LM317T/ })).toContainText("3.5");
    const edited = (await host.invoke("db_batch_get_parts", { partNumbers: ["LM317T"] })).value as Array<Record<string, unknown>>;
    expect(edited[0]).toMatchObject({ rja: 42, rjb: 3.5, power: 1.25, materialName: "Silicon", tjLimit: 125 });

    await host.invoke("db_upsert_part", { part: { partNumber: "R100", description: "thick film" } });
    const search = page.getByRole("textbox", { name: "Search parts" });
    await search.fill("film");
    await expect(page.getByRole("row", { name: /R100/ })).toBeVisible();
    await expect(page.getByRole("row", { name: /LM317T/ })).toHaveCount(0);
    await page.getByRole("button", { name: "Clear search" }).click();
    await expect(page.getByRole("row", { name: /LM317T/ })).toBeVisible();

    // The delete asks in the page's own box: Cancel and Escape keep the part, Enter deletes it.
    const r100 = page.getByRole("row", { name: /R100/ });
    await r100.getByRole("button", { name: "Delete" }).click();
    await expect(messageBox(page)).toHaveText(/Are you sure you want to delete component R100\?/);
    await expect(page.getByRole("dialog", { name: "Tobrisk" })).toBeVisible();
    await messageBox(page).getByRole("button", { name: "Cancel" }).click();
    await expect(messageBox(page)).toHaveCount(0);
    await expect(r100).toBeVisible();
    await r100.getByRole("button", { name: "Delete" }).click();
    await expect(messageBox(page)).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(messageBox(page)).toHaveCount(0);
    await expect(r100).toBeVisible();
    expect((await host.invoke("db_batch_get_parts", { partNumbers: ["R100"] })).value).toHaveLength(1);
    await r100.getByRole("button", { name: "Delete" }).click();
    await expect(messageBox(page).getByRole("button", { name: "Delete" })).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(page.getByRole("row", { name: /R100/ })).toHaveCount(0);
    expect((await host.invoke("db_batch_get_parts", { partNumbers: ["R100"] })).value).toHaveLength(0);
    expect(dialogs).toEqual([]);
  });

  test("asks before Add New Part replaces a stored part, and Edit does not ask", async ({ page, host }) => {
    const dialogs = nativeDialogs(page);
    const stored = { partNumber: "1200-0822", rjb: 5.5, rjc: 1.2, power: 0.5, tjLimit: 125, materialName: "Silicon" };
    await host.invoke("db_upsert_part", { part: stored });
    const record = async () => ((await host.invoke("db_batch_get_parts", { partNumbers: ["1200-0822"] })).value as object[])[0];
    await page.goto(host.url + "/library");
    await expect(page.getByRole("row", { name: /1200-0822/ })).toBeVisible();

    await page.getByRole("button", { name: "Add New Part" }).click();
    await page.getByLabel("Part Number *").fill("1200-0822");
    await page.getByLabel("Vendor Code").fill("VC-9");
    await page.getByRole("button", { name: "Save" }).click();
    const question = messageBox(page);
    await expect(question).toHaveText(/^1200-0822 is already in the library\. Replace it\?/);
    await expect(page.getByRole("dialog", { name: "Add Part" }).last()).toBeVisible();
    await question.getByRole("button", { name: "Cancel" }).click();
    // Cancel keeps the stored part and leaves the new part's dialog as it was.
    await expect(question).toHaveCount(0);
    await expect(page.getByLabel("Vendor Code")).toHaveValue("VC-9");
    expect(await record()).toMatchObject({ ...stored, vendorCode: null });

    await page.getByRole("button", { name: "Save" }).click();
    await question.getByRole("button", { name: "Replace" }).click();
    await expect(page.getByRole("heading", { name: "Add Part" })).toHaveCount(0);
    await expect.poll(record).toMatchObject({ partNumber: "1200-0822", vendorCode: "VC-9", rjb: null, power: null });

    // A new number is stored without a question; an edit of a stored part never asks.
    await page.getByRole("button", { name: "Add New Part" }).click();
    await page.getByLabel("Part Number *").fill("1200-0823");
    await page.getByRole("button", { name: "Save" }).click();
    await expect(page.getByRole("row", { name: /1200-0823/ })).toBeVisible();
    await page.getByRole("row", { name: /1200-0822/ }).getByRole("button", { name: "Edit" }).click();
    await expect(page.getByRole("heading", { name: "Edit Part" })).toBeVisible();
    await page.getByLabel("Rjb (K/W)").fill("7");
    await page.getByRole("button", { name: "Save" }).click();
    await expect(page.getByRole("heading", { name: "Edit Part" })).toHaveCount(0);
    await expect.poll(record).toMatchObject({ vendorCode: "VC-9", rjb: 7 });
    expect(dialogs).toEqual([]);
  });

  test("pages through eight pages and moves back when the last page empties", async ({ page, host }) => {
    const dialogs = nativeDialogs(page);
    const rows = Array.from({ length: 176 }, (_, i) => ({ partNumber: `P${String(i).padStart(4, "0")}` }));
    expect((await host.invoke("db_import_rows", { rows })).value).toEqual({
      imported: 176, message: "Imported 176 parts", added: 176, replaced: 0,
    });
    await page.goto(host.url + "/library");
    const range = page.getByTestId("page-range");
    await expect(range).toHaveText("Showing 1-25 of 176");
    const pages = page.getByRole("navigation", { name: "Pages" });
    await expect(pages).toHaveText(/Previous12…8Next/);

    await pages.getByRole("button", { name: "8" }).click();
    await expect(range).toHaveText("Showing 176-176 of 176");
    await pages.getByRole("button", { name: "Previous" }).click();
    await pages.getByRole("button", { name: "Previous" }).click();
    await pages.getByRole("button", { name: "Previous" }).click();
    await expect(range).toHaveText("Showing 101-125 of 176");
    await expect(pages).toHaveText(/Previous1…456…8Next/);

    await pages.getByRole("button", { name: "8" }).click();
    await page.getByRole("row", { name: /P0175/ }).getByRole("button", { name: "Delete" }).click();
    await messageBox(page).getByRole("button", { name: "Delete" }).click();
    await expect(range).toHaveText("Showing 151-175 of 175");

    await page.getByRole("combobox", { name: "Rows/Page" }).click();
    await page.getByRole("option", { name: "100" }).click();
    await expect(range).toHaveText("Showing 1-100 of 175");
    expect(dialogs).toEqual([]);
  });

  test("imports a team workbook and exports the library again", async ({ page, host }) => {
    const dialogs = nativeDialogs(page);
    await host.invoke("db_upsert_part", { part: { partNumber: "U1", description: "kept until replaced" } });
    await page.goto(host.url + "/library");
    await expect(page.getByRole("row", { name: /kept until replaced/ })).toBeVisible();

    await page.getByTestId("import-excel-input").setInputFiles({
      name: "team.xlsx",
      mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      buffer: workbookBytes([
        ["PN", "Default Power", "Rjc", "Material Name", "constructor"],
        ["U1", 0.8, "2.5", "Silicon", "x"],
        ["", 1, 1, "", ""],
        ["Q7", "n/a", 4, "", ""],
      ]),
    });
    await expect(messageBox(page)).toHaveText(
      new RegExp(
        "^Imported 2 parts: 1 added, 1 replaced\\.\\s*Skipped 1 row without a part number\\.\\s*" +
          '1 row held a value that is not a number, which was left out \\(Default Power "n/a" of Q7\\)\\.',
      ),
      { timeout: 15_000 },
    );
    await expect(page.getByRole("dialog", { name: "Import from Excel" })).toBeVisible();
    await page.keyboard.press("Enter");
    await expect(messageBox(page)).toHaveCount(0);
    await expect(page.getByRole("row", { name: /U1/ })).toContainText("0.8");
    await expect(page.getByRole("row", { name: /Q7/ })).toBeVisible();

    // Cancelling the save dialog ends quietly.
    await host.answerNextDialog(null);
    await page.getByRole("button", { name: "Save Template" }).click();
    await expect.poll(async () => (await host.dialogs()).length).toBe(1);
    expect((await host.dialogs())[0]).toMatchObject({ kind: "save", title: "Save Excel Template", defaultFileName: "Library Template.xlsx" });

    const target = path.join(host.home, "out", "Part Library.xlsx");
    await host.answerNextDialog(target);
    await page.getByRole("button", { name: "Export Library" }).click();
    await expect(page.getByText("Part library exported")).toBeVisible();
    expect((await host.invoke("fs_path_exists", { path: target })).value).toBe(true);
    expect((await host.dialogs())[1]).toMatchObject({ defaultFileName: "Part Library.xlsx" });

    // The exported file imports again into the same library.
    const bytes = (await host.invoke("fs_read_binary_file", { path: target })).value as number[];
    const book = XLSX.read(new Uint8Array(bytes), { type: "array" });
    expect(book.SheetNames).toEqual(["Part Library"]);
    expect(XLSX.utils.sheet_to_json(book.Sheets["Part Library"]!, { header: 1 })).toEqual([
      ["Part Number", "Vendor Code", "Description", "Power", "Rjb", "Rjc", "Tj Limit", "Tc Limit", "Package Type",
        "Footprint", "Height", "Material", "Thermal Model Path"],
      ["Q7", "", "", "", "", 4, "", "", "", "", "", "", ""],
      ["U1", "", "", 0.8, "", 2.5, "", "", "", "", "", "Silicon", ""],
    ]);

    // A file that is no workbook says so instead of a count of nothing.
    await page.getByTestId("import-excel-input").setInputFiles({
      name: "random.xls", mimeType: "application/vnd.ms-excel", buffer: Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7919 + 13) % 251)),
    });
    await expect(messageBox(page)).toHaveText(/^No sheet or row of random\.xls could be read\. Nothing was imported\./, { timeout: 15_000 });
    await page.keyboard.press("Escape");
    await expect(page.getByRole("row")).toHaveCount(3);
    expect(dialogs).toEqual([]);
  });
});

test.describe("a workbook whose rows repeat part numbers", () => {
  test("counts the parts stored and names the numbers that matching reads alike", async ({ page, host }) => {
    await page.goto(host.url + "/library");
    await page.getByTestId("import-excel-input").setInputFiles({
      name: "dups.xlsx",
      mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      buffer: workbookBytes([["Part Number", "Power"], ["DUP1", 1], [" DUP1 ", 2], ["dup1", 3], ["DUP1", 4]]),
    });
    await expect(messageBox(page)).toHaveText(
      new RegExp(
        "^Imported 2 parts: 2 added, 0 replaced\\.\\s*2 rows named the same part number as a later row, surrounding blanks aside " +
          "\\(first DUP1\\): each part keeps the values of its last row\\.\\s*2 part numbers differ from another only in letter case " +
          "or quotes \\(dup1, DUP1\\)",
      ),
      { timeout: 15_000 },
    );
    const stored = (await host.invoke("db_get_parts", { q: null })).value as Array<{ partNumber: string; power: number }>;
    expect(stored.map((p) => [p.partNumber, p.power])).toEqual([["DUP1", 4], ["dup1", 3]]);
  });
});

test.describe("a workbook import cut short", () => {
  test("is told once by the next page, with how far it came", async ({ page, host }) => {
    // The batches a page stored before it died: the host recorded the last one it committed.
    const rows = Array.from({ length: 2000 }, (_, i) => ({ partNumber: `P${i}` }));
    await host.invoke("db_import_rows", { rows, importFile: "big.xlsx", rowsBefore: 0, rowsAfter: 2000, rowsTotal: 6000 });
    await host.invoke("db_import_rows", { rows, importFile: "big.xlsx", rowsBefore: 2000, rowsAfter: 4000, rowsTotal: 6000 });
    await page.goto(host.url + "/");
    const notice = page.getByText("The library import of big.xlsx was cut short after 4,000 of 6,000 rows.", { exact: false });
    await expect(notice).toBeVisible({ timeout: 15_000 });
    await expect(notice).toContainText("Import the workbook again to store the rest");
    await page.goto(host.url + "/library");
    await expect(page.getByTestId("page-range")).toHaveText("Showing 1-25 of 2,000");
    await expect(page.getByText("was cut short", { exact: false })).toHaveCount(0);
  });
});

test.describe("Material Library page", () => {
  test("adds, edits, searches and deletes a material", async ({ page, host }) => {
    const dialogs = nativeDialogs(page);
    await page.goto(host.url + "/material-library");
    const via = page.getByRole("row", { name: /Via-3810/ });
    await expect(via).toContainText("38/10");
    await expect(page.getByRole("row", { name: /FR-4/ })).toContainText("0.3");

    await page.getByRole("button", { name: "Add Material" }).click();
    await page.getByLabel("Name *").fill("Gap Pad");
    await page.getByRole("tab", { name: "Bidirectional" }).click();
    await expect(page.getByLabel("k Isotropic (W/m.K)")).toBeDisabled();
    await page.getByLabel("k Horizontal (W/m.K)").fill("6");
    await page.getByRole("button", { name: "Save" }).click();
    await expect(messageBox(page)).toHaveText(/^k Horizontal and k Vertical are required/);
    await expect(page.getByRole("dialog", { name: "Add Material" }).last()).toBeVisible();
    await messageBox(page).getByRole("button", { name: "OK" }).click();
    // The box closes alone; the material's dialog stays with what was typed.
    await expect(messageBox(page)).toHaveCount(0);
    await expect(page.getByLabel("k Horizontal (W/m.K)")).toHaveValue("6");
    await page.getByLabel("k Vertical (W/m.K)").fill("2");
    await page.getByLabel("Notes").fill("Soft gap filler");
    await page.getByRole("button", { name: "Save" }).click();
    const pad = page.getByRole("row", { name: /Gap Pad/ });
    await expect(pad).toContainText("6/2");
    await expect(pad).toContainText("Soft gap filler");
    const saved = ((await host.invoke("db_get_materials", { q: "Gap" })).value as Array<Record<string, unknown>>)[0];
    expect(saved).toMatchObject({ thermalConductivity: 6, density: 0, specificHeat: 0, emissivity: 0 });

    await pad.getByRole("button", { name: "Edit" }).click();
    await expect(page.getByRole("heading", { name: "Edit Material" })).toBeVisible();
    await page.getByRole("tab", { name: "Isotropic" }).click();
    await page.getByLabel("k Isotropic (W/m.K)").fill("4");
    await page.getByLabel("Density (kg/m3)").fill("2200");
    await page.getByRole("button", { name: "Save" }).click();
    await expect(page.getByRole("row", { name: /Gap Pad/ })).toContainText("2200");

    await page.getByLabel("Search Material").fill("gap filler");
    await expect(page.getByRole("row")).toHaveCount(2);
    await page.getByLabel("Search Material").fill("zzz");
    await expect(page.getByText("No material found.")).toBeVisible();
    await page.getByLabel("Search Material").fill("");

    await page.getByRole("row", { name: /Gap Pad/ }).getByRole("button", { name: "Delete" }).click();
    await expect(messageBox(page)).toHaveText(/^Delete material Gap Pad\?/);
    await messageBox(page).getByRole("button", { name: "Cancel" }).click();
    await expect(page.getByRole("row", { name: /Gap Pad/ })).toBeVisible();
    await page.getByRole("row", { name: /Gap Pad/ }).getByRole("button", { name: "Delete" }).click();
    await messageBox(page).getByRole("button", { name: "Delete" }).click();
    await expect(page.getByRole("row", { name: /Gap Pad/ })).toHaveCount(0);
    expect(dialogs).toEqual([]);
  });
});
