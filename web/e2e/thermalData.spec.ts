// The thermal data a user sets on the Part and Thermal tabs, as the exports write it: a part
// power for instances that have none of their own, and "Has Via" choosing the via blocks.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { expect, importIdfSample, test } from "./fixtures";

test("a power typed on the Part tab counts in Total Heat and is written to the cleaned ECXML", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-thermal-"));
  try {
    // In the library without a power: U1 and U2 are active and have no power of their own.
    expect((await host.invoke("db_upsert_part", { part: { partNumber: "pn-pal16l8-plcc" } })).ok).toBe(true);
    await importIdfSample(page, host, folder);
    const status = page.getByRole("status");
    await expect(status).toContainText("Total Heat: 0.000 W");

    const list = page.getByRole("region", { name: "Component list" });
    const panel = page.getByRole("region", { name: "Component properties" });
    await list.getByRole("row", { name: "Group pn-pal16l8-plcc" }).click();
    await list.getByRole("row", { name: "U2", exact: true }).click();
    await panel.getByRole("tab", { name: "Part" }).click();
    await panel.getByLabel("Power (W)").fill("0.75");
    await expect(status).toContainText("Total Heat: 1.500 W");
    await expect(list.getByRole("row", { name: "U1", exact: true })).toContainText("0.750");

    const download = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export ECXML" }).click();
    const xml = readFileSync(await (await download).path(), "utf8");
    const power = (refDes: string) => new RegExp(`<name>${refDes}</name>[\\s\\S]*?<powerDissipation>([^<]*)<`).exec(xml)?.[1];
    expect([power("U1"), power("U2")]).toEqual(["0.750000000000", "0.750000000000"]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("Has Via ticked on one part gives only its components thermal vias, and the dialog says which", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-thermal-"));
  try {
    for (const partNumber of ["pn-cap", "pn-cc1210", "connector", "pn-pal16l8-plcc", "pn-hs346-dip"]) {
      expect((await host.invoke("db_upsert_part", { part: { partNumber } })).ok).toBe(true);
    }
    await importIdfSample(page, host, folder);
    const openViaDialog = async () => {
      await page.getByRole("menuitem", { name: "Tool" }).click();
      await page.getByRole("menuitem", { name: "Export Thermal Via ECXML" }).click();
      return page.getByRole("dialog", { name: "Export Thermal Via ECXML" });
    };
    let dialog = await openViaDialog();
    await expect(dialog).toContainText('No part has "Has Via" ticked: every active component footprint gets a thermal via.');
    await dialog.getByRole("button", { name: "Cancel" }).click();

    const list = page.getByRole("region", { name: "Component list" });
    const panel = page.getByRole("region", { name: "Component properties" });
    await list.getByRole("row", { name: "Group pn-pal16l8-plcc" }).click();
    await list.getByRole("row", { name: "U2", exact: true }).click();
    await panel.getByRole("tab", { name: "Thermal" }).click();
    await panel.getByLabel("Has Via").check();

    dialog = await openViaDialog();
    await expect(dialog).toContainText('Only active components of the 1 part with "Has Via" ticked get a thermal via.');
    await expect(dialog.getByRole("combobox", { name: "Material" })).toHaveText("Via-3810");
    const download = page.waitForEvent("download");
    await dialog.getByRole("button", { name: "Export" }).click();
    const xml = readFileSync(await (await download).path(), "utf8");
    expect([...xml.matchAll(/<name>(TVIA_[^<]*)</g)].map((m) => m[1]).sort()).toEqual(["TVIA_U1", "TVIA_U2"]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
