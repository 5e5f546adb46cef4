import { mkdirSync, readdirSync } from "node:fs";
import path from "node:path";

import { expect, test } from "./fixtures";

function brevixText(sourceFileName: string): string {
  return JSON.stringify(
    {
      schema: "haldrovex.brevix",
      version: 5,
      savedAt: "2026-03-05T07:08:09.123Z",
      project: {
        parts: {},
        instances: {},
        board: { outlineLoops: [], drilledHoles: [], thicknessMm: 1.6, stats: { width: 0, height: 0 }, sections: [] },
        metadata: { sourceFileName, sourceFormat: "idf" },
      },
    },
    null,
    2,
  );
}

test("the Workspace page lists, renames, deletes and reopens known projects", async ({ page, host }) => {
  const folder = path.join(host.home, "boards");
  mkdirSync(folder, { recursive: true });
  const first = path.join(folder, "alpha.brevix");
  const second = path.join(folder, "beta.brevix");
  for (const [file, source] of [
    [first, "alpha.emn"],
    [second, "beta.emn"],
  ]) {
    expect((await host.invoke("fs_write_text_file", { path: file, content: brevixText(source) })).ok).toBe(true);
    expect((await host.invoke("workspace_touch_project", { path: file, reason: "saved" })).ok).toBe(true);
  }

  await page.goto(host.url + "/workspace");
  await expect(page.getByRole("heading", { name: "Workspace Projects" })).toBeVisible();
  const rows = page.getByTestId("workspace-row");
  await expect(rows).toHaveCount(2);

  // Rename alpha to gamma: the page's dialog is answered with the bare name.
  const answerName = async (name: string) => {
    const dialog = page.getByRole("dialog", { name: "Rename project file" });
    await dialog.getByLabel("File name").fill(name);
    await dialog.getByRole("button", { name: "OK" }).click();
  };
  await rows.filter({ hasText: "alpha.brevix" }).getByRole("button", { name: "Rename" }).click();
  await answerName("gamma");
  await expect(rows.filter({ hasText: "gamma.brevix" })).toHaveCount(1);
  expect(readdirSync(folder).sort()).toEqual(["beta.brevix", "gamma.brevix"]);

  // Delete beta, confirming in the dialog.
  await rows.filter({ hasText: "beta.brevix" }).getByRole("button", { name: "Delete" }).click();
  await expect(page.getByRole("alertdialog")).toContainText("Delete project file?");
  await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
  await expect(rows).toHaveCount(1);
  expect(readdirSync(folder)).toEqual(["gamma.brevix"]);

  // A rename onto an existing file is refused.
  mkdirSync(path.join(folder, "taken.brevix"));
  await rows.first().getByRole("button", { name: "Rename" }).click();
  await answerName("taken");
  await expect(page.getByText(/^Failed to rename project: /)).toBeVisible();

  // Open leaves for the home page with the project in the address.
  await rows.first().getByRole("button", { name: "Open" }).click();
  await expect(page).toHaveURL(/\/\?project=/);
  expect(decodeURIComponent(new URL(page.url()).searchParams.get("project") ?? "")).toBe(path.join(folder, "gamma.brevix"));
});

test("Home comes up with a toast when the active project is nested too deep, and keeps its project", async ({ page, host }) => {
  const deep = path.join(host.home, "deep.brevix");
  const good = path.join(host.home, "good.brevix");
  // About 20 KB: a value nested 10,000 levels inside the metadata.
  const crafted = brevixText("deep.emn").replace('"metadata": {', `"metadata": {"x":${"[".repeat(10_000)}${"]".repeat(10_000)},`);
  expect((await host.invoke("fs_write_text_file", { path: deep, content: crafted })).ok).toBe(true);
  expect((await host.invoke("fs_write_text_file", { path: good, content: brevixText("good.emn") })).ok).toBe(true);
  expect((await host.invoke("settings_set_active_project_path", { path: deep })).ok).toBe(true);
  expect((await host.invoke("workspace_touch_project", { path: deep, reason: "saved" })).ok).toBe(true);

  await page.goto(host.url + "/");
  await expect(page.getByText("Open project failed")).toBeVisible();
  await expect(page.getByText("Error: Project file nests values deeper than 256 levels")).toBeVisible();
  await expect(page.getByText("No board loaded")).toBeVisible();
  await expect(page.getByRole("menubar")).toBeVisible();

  // With a good project open, opening the crafted file from the Workspace page leaves it in place.
  await page.goto(host.url + "/?project=" + encodeURIComponent(good));
  await expect(page.getByRole("status")).toContainText("good.emn");
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Workspace" }).click();
  await expect(page.getByRole("heading", { name: "Workspace Projects" })).toBeVisible();
  await page.getByTestId("workspace-row").filter({ hasText: "deep.brevix" }).getByRole("button", { name: "Open" }).click();
  await expect(page.getByText("Error: Project file nests values deeper than 256 levels").first()).toBeVisible();
  await expect(page.getByRole("status")).toContainText("good.emn");
});
