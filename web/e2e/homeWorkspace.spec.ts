import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { expect, importIdfSample, test } from "./fixtures";

test("a part chosen in the list is edited in the panel and written back to the library", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-home-"));
  try {
    await importIdfSample(page, host, folder);
    const list = page.getByRole("region", { name: "Component list" });
    const panel = page.getByRole("region", { name: "Component properties" });
    await expect(panel).toContainText("Select a component to view properties");

    // A group click selects its four placements and opens it; a row click selects one.
    await list.getByRole("row", { name: "Group pn-cc1210" }).click();
    await expect(panel.getByRole("heading")).toHaveText("4 Components Selected");
    await list.getByRole("row", { name: "C3", exact: true }).click();
    await expect(panel.getByRole("heading")).toHaveText("Component Properties - C3");
    await expect(panel.getByTestId("match-badge")).toHaveText("Unmatched");

    // Shift extends from the primary to the clicked row.
    await list.getByRole("row", { name: "C5", exact: true }).click({ modifiers: ["Shift"] });
    await expect(panel.getByRole("heading")).toHaveText("3 Components Selected");
    await list.getByRole("row", { name: "C3", exact: true }).click();

    await panel.getByLabel("Power Dissipation (W)").fill("0.25");
    await expect(list.getByRole("row", { name: "C3", exact: true })).toContainText("0.250");

    await panel.getByRole("tab", { name: "Part" }).click();
    await panel.getByLabel("Power (W)").fill("0.4");
    const status = page.getByRole("status");
    await expect(status).toContainText("Library empty");
    await panel.getByRole("button", { name: "Update Part Library" }).click();
    await expect(page.getByText("Updated part pn-cc1210 in library.")).toBeVisible();
    await expect(panel.getByTestId("match-badge")).toHaveText("Manual");
    // The status bar counts the part just written.
    await expect(status).toContainText("Library: 1 parts");

    const parts = await host.invoke("db_get_parts", { q: "pn-cc1210" });
    expect(parts.ok).toBe(true);
    expect(parts.value).toEqual([expect.objectContaining({ partNumber: "pn-cc1210", power: 0.4 })]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the row menu hides the others, and the stack-up editor sets the board thickness", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-home-"));
  try {
    await importIdfSample(page, host, folder);
    const list = page.getByRole("region", { name: "Component list" });
    await list.getByRole("row", { name: "Group pn-cap" }).click();
    await list.getByRole("row", { name: "C1", exact: true }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Hide others" }).click();
    await expect(list.getByRole("row", { name: "C1", exact: true }).getByRole("button", { name: "Hide component" })).toBeVisible();
    await expect(list.getByRole("row", { name: "Group pn-cc1210" }).getByRole("button", { name: "Show group" })).toBeVisible();

    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "PCB Stackup Editor..." }).click();
    const dialog = page.getByRole("dialog", { name: "PCB Stackup Editor" });
    await expect(dialog.getByLabel("PCB Thickness", { exact: true })).toHaveValue("1.5748");
    await expect(dialog.getByRole("textbox", { name: /^Name \d$/ })).toHaveCount(7);
    await dialog.getByLabel("PCB Thickness", { exact: true }).fill("2");
    await dialog.getByRole("button", { name: "Apply" }).click();
    await expect(dialog).toBeHidden();
    await expect(page.getByRole("status").getByRole("spinbutton", { name: "PCB thickness in millimeters" })).toHaveValue("2.000");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the grips resize Home's panes by drag and by key, within their limits", async ({ page, host }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(host.url + "/");
  // The list and panel split lies inside the left column, so its grip comes first.
  const [column, columns] = await page.getByRole("separator").all();
  const list = page.getByRole("region", { name: "Component list" });
  const width = async () => (await list.boundingBox())!.width;
  const start = await width();
  // The left column starts at 30 % of the room the grip leaves.
  expect(start / (1280 - 4)).toBeCloseTo(0.3, 2);

  const grip = (await columns.boundingBox())!;
  const y = grip.y + grip.height / 3;
  await page.mouse.move(grip.x + 2, y);
  await page.mouse.down();
  await page.mouse.move(grip.x + 102, y, { steps: 4 });
  await page.mouse.up();
  expect(await width()).toBeCloseTo(start + 100, 0);
  // Dragged far right it stops at 45 %; by key it goes back to its least, 20 %.
  await page.mouse.move(grip.x + 102, y);
  await page.mouse.down();
  await page.mouse.move(1200, y, { steps: 4 });
  await page.mouse.up();
  expect((await width()) / (1280 - 4)).toBeCloseTo(0.45, 2);
  await columns.focus();
  await page.keyboard.press("Home");
  expect((await width()) / (1280 - 4)).toBeCloseTo(0.2, 2);

  // The list over the panel: dragged all the way up, the list keeps its 35 px.
  const row = (await column.boundingBox())!;
  await page.mouse.move(row.x + 40, row.y + 2);
  await page.mouse.down();
  await page.mouse.move(row.x + 40, 0, { steps: 4 });
  await page.mouse.up();
  expect((await list.boundingBox())!.height).toBeCloseTo(35, 0);
});
