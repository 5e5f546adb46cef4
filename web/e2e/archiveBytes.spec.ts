import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { gunzipSync } from "node:zlib";

import type { Page } from "@playwright/test";

import { expect, FIXTURES, test } from "./fixtures";

async function menu(page: Page, title: string, item: string) {
  await page.getByRole("menuitem", { name: title }).click();
  await page.getByRole("menuitem", { name: item, exact: true }).click();
}

async function importFixture(page: Page, host: { answerNextDialog: (p: string) => Promise<void> }, file: string) {
  await host.answerNextDialog(file);
  await menu(page, "File", "Import ODB++...");
  // The diagnostics dialog opens after the status bar has the board: wait for it, then close it.
  const diagnostics = page.getByRole("dialog");
  await expect(diagnostics).toContainText("ODB Diagnostics", { timeout: 30_000 });
  await diagnostics.getByRole("button", { name: "Close" }).click();
  await expect(diagnostics).toBeHidden();
}

test("a plain tar named .tgz, as some layout tools write it, imports as the board it is", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-plain-tar-"));
  try {
    const archive = path.join(folder, "inside.tgz");
    writeFileSync(archive, gunzipSync(readFileSync(path.join(FIXTURES, "odb", "altium-praxis.tgz"))));
    await page.goto(host.url + "/");
    await importFixture(page, host, archive);
    await expect(page.getByRole("status")).toContainText("303 components");
    await expect(page.getByRole("status")).toContainText("inside.tgz");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("an archive that holds no ODB++ job is refused, and the open board stays", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-no-job-"));
  try {
    writeFileSync(path.join(folder, "readme.txt"), "not a board\n");
    execFileSync("tar", ["-czf", path.join(folder, "notes.tgz"), "-C", folder, "readme.txt"]);
    await page.goto(host.url + "/");
    await importFixture(page, host, path.join(FIXTURES, "odb", "altium-praxis.tgz"));
    await expect(page.getByRole("status")).toContainText("303 components");
    await host.answerNextDialog(path.join(folder, "notes.tgz"));
    await menu(page, "File", "Import ODB++...");
    await expect(
      page.getByText("notes.tgz holds no ODB++ job: it has no matrix/matrix and no steps folder; nothing was imported."),
    ).toBeVisible();
    await expect(page.getByRole("status")).toContainText("303 components");
    await expect(page.getByRole("status")).toContainText("altium-praxis.tgz");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
