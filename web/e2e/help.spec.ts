import { mkdirSync } from "node:fs";
import path from "node:path";

import { expect, test } from "./fixtures";

const ROUTES = [
  ["/help", "Tobrisk 用户指南", "使用指南"],
  ["/help/exports", "导出指南", "导出"],
  ["/help/part-library", "器件库指南", "器件库"],
  ["/help/material-library", "材料库指南", "材料库"],
  ["/help/settings", "设置与数据指南", "设置与数据"],
] as const;

const SHOTS = path.resolve(import.meta.dirname, "../../test-output/help");

for (const [route, title, navLabel] of ROUTES) {
  test(`${route} is served as a finished document with its own entry active`, async ({ page, host }) => {
    const response = await page.goto(host.url + route);
    expect(response?.status()).toBe(200);
    // The document's head as exported, before any script has run; read up to its end, since
    // the number of script tags before the title follows how the bundler splits the code.
    const text = await response!.text();
    expect(text).toContain("</head>");
    const html = text.slice(0, text.indexOf("</head>"));
    expect(html).toMatch(/<html lang="zh-CN"/);
    expect(html).toContain("<title>Tobrisk</title>");
    await expect(page).toHaveTitle("Tobrisk");
    await expect(page.locator("h1")).toHaveText(title);
    const active = page.locator('nav [aria-current="page"]');
    await expect(active).toHaveCount(1);
    await expect(active).toHaveText(navLabel);
  });
}

test("navigation entries keep the document; plain links load a new one", async ({ page, host }) => {
  await page.goto(host.url + "/help");
  await page.evaluate(() => ((window as unknown as { helpMarker: number }).helpMarker = 1));
  await page.getByRole("button", { name: "导出", exact: true }).click();
  await expect(page.locator("h1")).toHaveText("导出指南");
  expect(new URL(page.url()).pathname).toBe("/help/exports");
  expect(await page.evaluate(() => (window as unknown as { helpMarker?: number }).helpMarker)).toBe(1);

  await page.getByRole("button", { name: "使用指南" }).click();
  await expect(page.locator("h1")).toHaveText("Tobrisk 用户指南");
  await page.getByRole("link", { name: "导出帮助页" }).click();
  await expect(page.locator("h1")).toHaveText("导出指南");
  expect(await page.evaluate(() => (window as unknown as { helpMarker?: number }).helpMarker)).toBeUndefined();
});

test("below 1024 pixels the navigation stands above the content and scrolls with it", async ({ page, host }) => {
  await page.setViewportSize({ width: 800, height: 700 });
  await page.goto(host.url + "/help/settings");
  const nav = page.locator("nav.help-nav");
  expect(await nav.evaluate((el) => getComputedStyle(el).position)).toBe("static");
  const navBox = (await nav.boundingBox())!;
  const titleBox = (await page.locator("h1").boundingBox())!;
  expect(navBox.y + navBox.height).toBeLessThanOrEqual(titleBox.y);
  await page.setViewportSize({ width: 1280, height: 700 });
  expect(await nav.evaluate((el) => getComputedStyle(el).position)).toBe("sticky");
  await page.locator("main.help-main").evaluate((el) => el.scrollTo(0, el.scrollHeight));
  await expect(page.locator("h1")).not.toBeInViewport();
  await expect(nav).toBeInViewport();
});

test("the workflow diagram loads and its animation yields to reduced motion", async ({ page, host }) => {
  await page.emulateMedia({ reducedMotion: "reduce" });
  await page.goto(host.url + "/help");
  const display = await page.waitForFunction(() => {
    const object = document.querySelector("object.help-workflow-object") as HTMLObjectElement | null;
    const layer = object?.contentDocument?.getElementById("workflow-animation");
    return layer ? getComputedStyle(layer).display : null;
  });
  expect(await display.jsonValue()).toBe("none");

  await page.emulateMedia({ reducedMotion: "no-preference" });
  expect(
    await page.evaluate(() => {
      const object = document.querySelector("object.help-workflow-object") as HTMLObjectElement;
      return getComputedStyle(object.contentDocument!.getElementById("workflow-animation")!).display;
    }),
  ).not.toBe("none");
});

for (const theme of ["dark", "light"] as const) {
  test(`the guide and the exports page in the ${theme} theme`, async ({ page, host }) => {
    mkdirSync(SHOTS, { recursive: true });
    await page.setViewportSize({ width: 1366, height: 768 });
    for (const [route, name] of [
      ["/help", "guide"],
      ["/help/exports", "exports"],
    ] as const) {
      await page.goto(host.url + route);
      await page.evaluate((t) => localStorage.setItem("tobrisk-theme", t), theme);
      await page.reload();
      // Until the theme provider is mounted by the root layout, apply the stored choice here.
      await page.evaluate((t) => {
        document.documentElement.classList.remove("light", "dark");
        document.documentElement.classList.add(t);
      }, theme);
      const filter = await page
        .locator("object.help-workflow-object")
        .evaluateAll((els) => els.map((el) => getComputedStyle(el).filter));
      if (route === "/help") expect(filter[0].includes("invert")).toBe(theme === "light");
      await page.waitForTimeout(400);
      await page.screenshot({ path: path.join(SHOTS, `${name}-${theme}.png`) });
    }
  });
}
