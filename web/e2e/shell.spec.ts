import { expect, test } from "./fixtures";

const FRAMED_ROUTES = ["/", "/workspace", "/library", "/material-library", "/settings"];
// The help pages place the same bar in their own layout, which comes with the help pages.
const HELP_ROUTES = ["/help", "/help/exports", "/help/part-library", "/help/material-library", "/help/settings"];

for (const route of FRAMED_ROUTES) {
  test(`${route} shows the frame with its four menus, title and language`, async ({ page, host }) => {
    // A hydration mismatch or a failing script would show here.
    const problems: string[] = [];
    page.on("console", (m) => m.type() === "error" && problems.push(m.text()));
    page.on("pageerror", (e) => problems.push(e.message));
    await page.goto(host.url + route);
    await expect(page).toHaveTitle("Tobrisk");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
    const bar = page.getByRole("menubar");
    for (const title of ["File", "Library", "Tool", "Help"]) await expect(bar.getByRole("menuitem", { name: title })).toBeVisible();
    await expect(page.getByAltText("Tobrisk logo").first()).toBeVisible();
    // The test host injects the bridge global, so the page runs as in the desktop host.
    for (const label of ["Minimize", "Maximize", "Close"]) await expect(page.getByRole("button", { name: label })).toBeVisible();
    await expect(page.getByRole("main")).toBeVisible();
    await expect(page.getByRole("contentinfo")).toBeVisible(); // the status bar's slot
    await expect(page.getByRole("button", { name: "Switch to light theme" })).toBeVisible();
    expect(problems).toEqual([]);
  });
}

test("the help pages carry the product title and language", async ({ page, host }) => {
  for (const route of HELP_ROUTES) {
    await page.goto(host.url + route);
    await expect(page).toHaveTitle("Tobrisk");
    expect(await page.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
  }
});

test("the menu bar changes routes inside the same document", async ({ page, host }) => {
  await page.goto(host.url + "/");
  const payloads: string[] = [];
  page.on("request", (r) => payloads.push(new URL(r.url()).pathname));
  await page.evaluate(() => (window as unknown as { __marker: number }).__marker = 1);

  await page.getByRole("menuitem", { name: "Library" }).click();
  await page.getByRole("menuitem", { name: "Components Library" }).click();
  await expect(page).toHaveURL(host.url + "/library");
  expect(payloads).toContain("/library.txt");
  // Same document: the marker set before the change survives it.
  expect(await page.evaluate(() => (window as unknown as { __marker?: number }).__marker)).toBe(1);

  await page.getByRole("menuitem", { name: "File" }).click();
  await expect(page.getByRole("menuitem", { name: "Open Project..." })).toHaveAttribute("aria-disabled", "true");
  await page.getByRole("menuitem", { name: "Import IDF..." }).click();
  await expect(page).toHaveURL(host.url + "/");

  await page.getByRole("menuitem", { name: "Help" }).click();
  await page.getByRole("menuitem", { name: "关于" }).click();
  const about = page.getByRole("dialog");
  await expect(about).toContainText("About Tobrisk");
  await expect(about).toContainText("v1.1.0");
  await about.getByRole("button", { name: "关闭" }).click();
  await expect(about).toBeHidden();
});

test("the theme starts dark, switches to light and survives a reload", async ({ page, host }) => {
  await page.goto(host.url + "/");
  const html = page.locator("html");
  await expect(html).toHaveClass(/\bdark\b/);
  await page.getByRole("button", { name: "Switch to light theme" }).click();
  await expect(html).toHaveClass(/\blight\b/);
  expect(await page.evaluate(() => localStorage.getItem("tobrisk-theme"))).toBe("light");
  await page.reload();
  await expect(html).toHaveClass(/\blight\b/);
  await expect(page.getByRole("button", { name: "Switch to dark theme" })).toBeVisible();
  // A full document load of another route starts light too.
  await page.goto(host.url + "/settings");
  await expect(html).toHaveClass(/\blight\b/);
});

test("the window buttons drive the host's window operations without console errors", async ({ page, host }) => {
  const errors: string[] = [];
  page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
  await page.goto(host.url + "/");
  await page.getByRole("button", { name: "Minimize" }).click();
  await page.getByRole("button", { name: "Maximize" }).click();
  await expect(page.getByRole("button", { name: "Restore" })).toBeVisible();
  await page.getByRole("button", { name: "Restore" }).click();
  await expect(page.getByRole("button", { name: "Maximize" })).toBeVisible();
  expect(errors).toEqual([]);
});

test("screenshots of Home in both themes", async ({ page, host }) => {
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(host.url + "/");
  await page.getByRole("menuitem", { name: "Tool" }).click();
  await expect(page.getByRole("menu")).toBeVisible();
  await page.screenshot({ path: "../test-output/shell-home-dark.png" });
  await page.keyboard.press("Escape");
  await page.getByRole("menuitem", { name: "Help" }).click();
  await page.getByRole("menuitem", { name: "关于" }).click();
  await expect(page.getByRole("dialog")).toBeVisible();
  await page.screenshot({ path: "../test-output/shell-about-dark.png" });
  await page.getByRole("dialog").getByRole("button", { name: "关闭" }).click();
  await expect(page.getByRole("dialog")).toBeHidden();
  await page.getByRole("button", { name: "Switch to light theme" }).click();
  await page.getByRole("menuitem", { name: "File" }).click();
  await expect(page.getByRole("menu")).toBeVisible();
  await page.screenshot({ path: "../test-output/shell-home-light.png" });
  await page.keyboard.press("Escape");
  await page.getByRole("menuitem", { name: "Help" }).click();
  await page.getByRole("menuitem", { name: "关于" }).click();
  await expect(page.getByRole("dialog")).toBeVisible();
  await page.screenshot({ path: "../test-output/shell-about-light.png" });
});
