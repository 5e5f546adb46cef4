import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Locator, Page } from "@playwright/test";

import { expect, importBoardPair, test } from "./fixtures";

const BOARD = {
  name: "toast-board",
  width: 60,
  height: 40,
  thickness: 1.6,
  footprints: [{ partNumber: "PN-U1", length: 10, width: 10, height: 2 }],
  placements: [{ refDes: "U1", partNumber: "PN-U1", x: 30, y: 20, side: "TOP" as const }],
};

const toastOf = (page: Page, title: string) => page.locator("[data-sonner-toast]").filter({ hasText: title });

function overlaps(a: { x: number; y: number; width: number; height: number }, b: typeof a): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

async function box(locator: Locator) {
  const b = await locator.boundingBox();
  expect(b).not.toBeNull();
  return b!;
}

test("an error toast stays until closed, a warning goes, and neither covers the 2D view's zoom buttons", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-toasts-"));
  try {
    await page.clock.install();
    await page.setViewportSize({ width: 1024, height: 640 });
    await importBoardPair(page, host, folder, BOARD);

    // A save into a "folder" that is a file fails.
    const notAFolder = path.join(folder, "plain.txt");
    writeFileSync(notAFolder, "a file");
    await host.answerNextDialog(path.join(notAFolder, "board.brevix"));
    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Save Project As..." }).click();
    const failed = toastOf(page, "Save project failed");
    await expect(failed).toBeVisible();

    await page.getByRole("menuitem", { name: "Tool" }).click();
    await page.getByRole("menuitem", { name: "Export ECXML" }).click();
    // No component of the board is active: the export warns, for sonner's usual time.
    const started = toastOf(page, "No active component was exported");
    await expect(started).toBeVisible();

    // A toast slides in from below; where it settles is what counts.
    await expect(async () => {
      for (const name of ["Zoom in", "Zoom out", "Fit to board"]) {
        const button = await box(page.getByRole("button", { name, exact: true }));
        for (const t of [failed, started]) expect(overlaps(await box(t), button), `a toast covers ${name}`).toBe(false);
      }
    }).toPass({ timeout: 5_000 });

    // Long past any toast's time (sonner's is 4 s).
    await page.mouse.move(10, 300);
    await page.clock.fastForward(60_000);
    await expect(started).toHaveCount(0);
    await expect(failed).toBeVisible();
    await failed.getByRole("button", { name: "Close toast" }).click();
    await expect(failed).toHaveCount(0);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
