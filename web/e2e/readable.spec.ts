// Text that reads well on a Linux machine: the page's own faces for every script it shows, and
// pages that scroll rather than clip when the window is short.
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
