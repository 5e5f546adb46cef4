// Text that reads well on a Linux machine: the page's own faces for every script it shows, and
// pages that scroll rather than clip when the window is short.
import type { Page } from "@playwright/test";

import { expect, test } from "./fixtures";

test("Greek, Cyrillic and symbols are drawn with the page's own face, not a fallback", async ({ page, host }) => {
  await page.goto(host.url + "/library");
  await expect(page.getByRole("heading", { name: "Components Library" })).toBeVisible();
  const faces = await page.evaluate(async () => {
    // The web faces of the stack; the metric-adjusted fallback names a local Arial, which a
    // Linux machine may not have.
    const family = getComputedStyle(document.documentElement)
      .getPropertyValue("--font-sans")
      .split(",")
      .filter((f) => !/Fallback|Arial/.test(f))
      .join(",");
    // Each text asks for the faces that cover its characters, in stack order.
    const ask = async (text: string) => (await document.fonts.load(`16px ${family}`, text)).map((f) => f.family);
    return { greek: await ask("θJA"), ohm: await ask("Ω"), cyrillic: await ask("Ж"), latin: await ask("Rjb") };
  });
  expect(faces.latin).toEqual(["interLatin"]);
  expect(faces.greek).toContain("interGreek");
  expect(faces.ohm).toContain("interGreek");
  expect(faces.cyrillic).toContain("interCyrillic");
});

for (const [route, heading, gutter] of [
  ["/library", "Components Library", "stable"],
  ["/material-library", "Material Library", "auto"],
] as const) {
  test(`${route} scrolls its main area when the window is short`, async ({ page, host }) => {
    await page.setViewportSize({ width: 1024, height: 300 });
    await page.goto(host.url + route);
    await expect(page.getByRole("heading", { name: heading })).toBeVisible();
    const main = await page.getByRole("main").evaluate((m) => {
      const style = getComputedStyle(m);
      return { overflowY: style.overflowY, gutter: style.scrollbarGutter, scrolls: m.scrollHeight > m.clientHeight };
    });
    expect(main).toEqual({ overflowY: "auto", gutter, scrolls: true });
  });
}

/**
 * The contrast of every visible text in the main area (and an open dialog) against the colour
 * behind it, as drawn: colours go through a canvas so that any CSS colour form reads as sRGB,
 * and translucent backgrounds are composed up to the first opaque one. Texts of disabled
 * controls (drawn faded on purpose) are left out, as the accessibility rules do.
 */
async function lowContrastTexts(page: Page, scope: string): Promise<string[]> {
  return page.evaluate((selector) => {
    const ctx = document.createElement("canvas").getContext("2d", { willReadFrequently: true })!;
    const rgba = (css: string): [number, number, number, number] => {
      ctx.clearRect(0, 0, 1, 1);
      ctx.fillStyle = "#000";
      ctx.fillStyle = css;
      ctx.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const over = (top: number[], below: number[]) => top.slice(0, 3).map((c, i) => c * top[3] + below[i] * (1 - top[3]));
    const luminance = (rgb: number[]) => {
      const [r, g, b] = rgb.map((c) => {
        const s = c / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const backgroundOf = (el: Element): number[] => {
      const layers: number[][] = [];
      for (let e: Element | null = el; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] === 1) break;
      }
      let colour = [255, 255, 255];
      for (const layer of layers.reverse()) colour = over(layer, colour);
      return colour;
    };
    const faded = (el: Element) => {
      for (let e: Element | null = el; e; e = e.parentElement) {
        if (Number(getComputedStyle(e).opacity) < 1 || e.matches(":disabled, [aria-disabled='true']")) return true;
      }
      return false;
    };
    const low: string[] = [];
    for (const root of document.querySelectorAll(selector)) {
      for (const el of root.querySelectorAll("*")) {
        const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== "");
        const box = el.getBoundingClientRect();
        if (own.length === 0 || box.width === 0 || faded(el)) continue;
        const bg = backgroundOf(el);
        const fg = over(rgba(getComputedStyle(el).color), bg);
        const [hi, lo] = [luminance(fg), luminance(bg)].sort((a, b) => b - a);
        const ratio = (hi + 0.05) / (lo + 0.05);
        if (ratio < 4.5) low.push(`${el.textContent!.trim().slice(0, 30)}: ${ratio.toFixed(2)}`);
      }
    }
    return low;
  }, scope);
}

for (const theme of ["light", "dark"] as const) {
  test(`every text of the library pages reaches 4.5:1 in the ${theme} theme`, async ({ page, host }) => {
    await page.addInitScript((t) => localStorage.setItem("tobrisk-theme", t), theme);
    for (let i = 1; i <= 30; i++) {
      await host.invoke("db_upsert_part", { part: { partNumber: `P${i}`, description: "regulator", power: 0.5, materialName: "Silicon" } });
    }
    await page.goto(host.url + "/library");
    await expect(page.getByTestId("page-range")).toBeVisible();
    expect(await lowContrastTexts(page, "main")).toEqual([]);
    await page.getByRole("button", { name: "Add New Part" }).click();
    await expect(page.getByRole("dialog")).toBeVisible();
    expect(await lowContrastTexts(page, "[role=dialog]")).toEqual([]);

    await page.goto(host.url + "/material-library");
    await expect(page.getByRole("row").nth(1)).toBeVisible();
    expect(await lowContrastTexts(page, "main")).toEqual([]);
    await page.getByRole("button", { name: "Add Material" }).click();
    await expect(page.getByRole("dialog")).toBeVisible();
    expect(await lowContrastTexts(page, "[role=dialog]")).toEqual([]);
  });
}
