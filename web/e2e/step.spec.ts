import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { expect, importIdfSample, test } from "./fixtures";

test("exporting the imported IDF sample writes a STEP solid model where the user chose", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-step-"));
  try {
    await importIdfSample(page, host, folder);

    const target = path.join(folder, "out", "sample.step");
    await host.answerNextDialog(target);
    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export STEP Solid" }).click();
    const dialog = page.getByRole("dialog", { name: "Export STEP Solid" });
    await expect(dialog.getByRole("radio", { name: "All components (11)" })).toBeChecked();
    await dialog.getByRole("button", { name: "Export" }).click();

    await expect(page.getByText("STEP export complete")).toBeVisible({ timeout: 30_000 });
    expect(existsSync(target)).toBe(true);
    const text = readFileSync(target, "utf8");
    expect(text.startsWith("ISO-10303-21;")).toBe(true);
    expect(text).toContain("MANIFOLD_SOLID_BREP('idf3-sample_PCB',");
    expect(text).toContain("COLOUR_RGB('COMPONENT_GRAY'");

    const dialogs = await host.dialogs();
    expect(dialogs.at(-1)).toMatchObject({ kind: "save", title: "Save STEP Solid" });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
