import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { expect, FIXTURES, test } from "./fixtures";

test("importing the IDF 3.0 sample pair loads, matches and autosaves the board", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-idf-"));
  try {
    for (const name of ["idf3-sample.emn", "idf3-sample.emp"]) {
      copyFileSync(path.join(FIXTURES, "idf", name), path.join(folder, name));
    }
    const emnPath = path.join(folder, "idf3-sample.emn");
    // One library part, so matching has something to find.
    const seeded = await host.invoke("db_upsert_part", { part: { partNumber: "pn-cap", power: 0.05 } });
    expect(seeded.ok).toBe(true);

    await page.goto(host.url + "/");
    await host.answerNextDialog(emnPath);
    await page.getByRole("menuitem", { name: "File" }).click();
    // Nothing to save before a board is loaded.
    await expect(page.getByRole("menuitem", { name: "Save Project..." })).toHaveAttribute("aria-disabled", "true");
    await page.getByRole("menuitem", { name: "Import IDF..." }).click();

    const status = page.getByRole("status");
    await expect(status).toContainText("11 components");
    await expect(status).toContainText("idf3-sample.emn");
    await expect(status.getByRole("spinbutton", { name: "PCB thickness in millimeters" })).toHaveValue("1.575");
    await expect(status).toContainText("Library: 1 parts");
    // Five part numbers in the component list, each group with its placements.
    const list = page.getByRole("region", { name: "Component list" });
    await expect(list.getByRole("row", { name: /^Group / })).toHaveCount(5);
    await expect(list.getByRole("row", { name: "Group pn-cc1210" })).toContainText("(4)");

    await page.getByRole("menuitem", { name: "Library" }).click();
    await page.getByRole("menuitem", { name: "Refresh From Library" }).click();
    await expect(page.getByText("Current project has been re-matched with latest library records.")).toBeVisible();

    await page.getByRole("menuitem", { name: "File" }).click();
    await expect(page.getByRole("menuitem", { name: "Save Project..." })).not.toHaveAttribute("aria-disabled", "true");
    await page.keyboard.press("Escape");

    const dialogs = await host.dialogs();
    expect(dialogs.map((d) => [d.kind, d.title])).toEqual([["open", "Select Board File (EMN)"]]);

    // The autosave writes the new project into the database folder.
    const dataFolder = path.join(host.home, ".tobrisk");
    const saved = path.join(dataFolder, "idf3-sample.brevix");
    await expect.poll(async () => (await host.invoke("fs_path_exists", { path: saved })).value, { timeout: 15_000 }).toBe(true);
    expect(readdirSync(dataFolder)).toContain("idf3-sample.brevix");
    const document = JSON.parse(readFileSync(saved, "utf8"));
    expect(Object.keys(document.project.instances)).toHaveLength(11);
    expect(document.project.board.thicknessMm).toBeCloseTo(1.5748, 9);
    expect(document.project.instances.C1).toMatchObject({ active: true, powerDissipationW: 0.05 });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("a file that is not an IDF board is refused with its name and what it lacks, and the open project stays", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-idf-"));
  try {
    for (const name of ["idf3-sample.emn", "idf3-sample.emp"]) copyFileSync(path.join(FIXTURES, "idf", name), path.join(folder, name));
    const broken = path.join(folder, "broken.emn");
    writeFileSync(broken, "hello world\n");

    await page.goto(host.url + "/");
    await host.answerNextDialog(path.join(folder, "idf3-sample.emn"));
    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Import IDF..." }).click();
    const status = page.getByRole("status");
    await expect(status).toContainText("11 components");
    // The autosave binds the page to its project file.
    const dataFolder = path.join(host.home, ".tobrisk");
    await expect.poll(async () => (await host.invoke("settings_get")).value, { timeout: 15_000 }).toMatchObject({
      activeProjectPath: path.join(dataFolder, "idf3-sample.brevix"),
    });
    const settingsBefore = (await host.invoke("settings_get")).value;
    const registryBefore = (await host.invoke("workspace_list_projects")).value;
    const filesBefore = readdirSync(dataFolder).sort();

    await host.answerNextDialog(broken);
    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Import IDF..." }).click();
    await expect(
      page.getByText("broken.emn is not an IDF board file: it has no .HEADER section naming BOARD_FILE and no board outline or placement; nothing was imported."),
    ).toBeVisible();
    // The open board, its binding, the registry and the data folder are as they were.
    await expect(status).toContainText("11 components");
    await expect(status).toContainText("idf3-sample.emn");
    // Long enough for an autosave to have run, had the import replaced the project.
    await page.waitForTimeout(3_000);
    expect((await host.invoke("settings_get")).value).toEqual(settingsBefore);
    expect((await host.invoke("workspace_list_projects")).value).toEqual(registryBefore);
    expect(readdirSync(dataFolder).sort()).toEqual(filesBefore);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
