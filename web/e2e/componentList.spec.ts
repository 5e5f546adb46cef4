import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { expect, importIdfSample, test } from "./fixtures";

test("at 1024 px the list's groups show their part numbers whole beside an empty total", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-list-"));
  try {
    await page.setViewportSize({ width: 1024, height: 640 });
    await importIdfSample(page, host, folder);
    const list = page.getByRole("region", { name: "Component list" });
    await expect(list.getByRole("row", { name: "Group pn-pal16l8-plcc" })).toBeVisible();
    const names = await list.locator('[role="row"][aria-label^="Group "] span[title]').evaluateAll((spans) =>
      spans.map((span) => ({ name: span.textContent, cut: span.scrollWidth > span.clientWidth })),
    );
    expect(names.length).toBeGreaterThan(3);
    expect(names.filter((n) => n.cut)).toEqual([]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
