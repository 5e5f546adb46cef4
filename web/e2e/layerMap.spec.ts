// The layer material map of crafted jobs through the page: four user symbols, each placing pads
// of the next, draw the whole job within the map's shape budget, and past it the layer is
// approximated at once with a notice that names it and says why.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import JSZip from "jszip";

import { expect, test } from "./fixtures";

/** A 90 x 90 mm job whose TOP layer places one pad of the first of four symbols of `n` pads each. */
async function chainJob(n: number): Promise<Buffer> {
  const grid = (symbol: string, step: number) =>
    ["UNITS=MM", `$0 ${symbol}`, "#", ...Array.from({ length: n }, (_, k) => `P ${(k % 8) * step} ${Math.floor(k / 8) * step} 0 P 0 0`)].join("\n") + "\n";
  const zip = new JSZip();
  zip.file("job/matrix/matrix", "STEP {\nCOL=1\nNAME=PCB\n}\nLAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\nPOLARITY=POSITIVE\n}\n");
  zip.file("job/steps/pcb/profile", "UNITS=MM\n#\nS P 0\nOB 0 0 I\nOS 90 0\nOS 90 90\nOS 0 90\nOS 0 0\nOE\nSE\n");
  zip.file("job/steps/pcb/layers/top/features", "UNITS=MM\n$0 blk_a\n#\nP 1 1 0 P 0 0\n");
  zip.file("job/symbols/blk_a/features", grid("blk_b", 10));
  zip.file("job/symbols/blk_b/features", grid("blk_c", 1.2));
  zip.file("job/symbols/blk_c/features", grid("blk_d", 0.15));
  zip.file("job/symbols/blk_d/features", grid("r20", 0.018));
  return zip.generateAsync({ type: "nodebuffer" });
}

test.describe("layer material map of nested symbols", () => {
  for (const { pads, source, notice } of [
    // 60 to the fourth: 13 million pads, within the budget.
    { pads: 60, source: "odb_geometry", notice: null },
    // 70 to the fourth: 24 million, past it.
    { pads: 70, source: "board_approximation", notice: "TOP (its features draw more than 16,000,000 shapes" },
  ]) {
    test(`four symbols of ${pads} pads each: ${source}`, async ({ page, host }) => {
      const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-nested-"));
      try {
        const archive = path.join(folder, `nested${pads}.zip`);
        writeFileSync(archive, await chainJob(pads));
        await page.goto(host.url + "/");
        await page.getByRole("menuitem", { name: "File" }).click();
        const chooser = page.waitForEvent("filechooser");
        await page.getByRole("menuitem", { name: "Import ODB++..." }).click();
        await (await chooser).setFiles(archive);
        const dialog = page.getByRole("dialog");
        await expect(dialog).toContainText("ODB Diagnostics", { timeout: 30_000 });
        await dialog.getByRole("button", { name: "Close" }).click();

        const download = page.waitForEvent("download", { timeout: 60_000 });
        await page.getByRole("menuitem", { name: "Tool" }).click();
        await page.getByRole("menuitem", { name: "Export Layer Material Map", exact: true }).click();
        const zip = await JSZip.loadAsync(readFileSync(await (await download).path()));
        const row = (await zip.file("layer_map.csv")!.async("string")).split("\n")[1].split(",");
        expect(row[0]).toBe("TOP");
        expect(row[9]).toBe(source);
        if (notice) await expect(page.getByText(notice)).toBeVisible();
        else expect(Number(row[8])).toBeGreaterThan(0);
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});
