// A selection change in the 2D view redraws only where it shows; what it leaves must be, pixel
// for pixel, what a full draw of the same scene paints. Each step changes the selection and keeps
// the canvas's pixels, then has the canvas drawn whole (a colour mode changed and changed back, at
// the same view) and compares.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "@playwright/test";

import { boardToScreen, fitViewToPoints, type CanvasViewState } from "../home/views/geometry/viewTransform";
import type { BoardSpec } from "./boardPair";
import { expect, importBoardPair, test } from "./fixtures";

test.use({ launchOptions: { executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"] } });

// At the fitted zoom (about 8 px/mm) every part carries its label, and footprints are bitmaps.
const BOARD: BoardSpec = {
  name: "selection-board",
  width: 100,
  height: 60,
  thickness: 1.6,
  holes: [{ x: 27, y: 30, dia: 3 }],
  footprints: [
    { partNumber: "PN-BIG", length: 12, width: 8, height: 2 },
    { partNumber: "PN-SMALL", length: 4, width: 2, height: 1 },
    { partNumber: "PN-MID", length: 6, width: 4, height: 1 },
    { partNumber: "PN-HUGE", length: 64, width: 40, height: 1 },
  ],
  placements: [
    // Under all the others, a quarter of the view.
    { refDes: "H1", partNumber: "PN-HUGE", x: 50, y: 30, side: "BOTTOM" },
    // U2 lies over U1 (later in the list), the hole under U1.
    { refDes: "U1", partNumber: "PN-BIG", x: 30, y: 30, side: "TOP" },
    { refDes: "U2", partNumber: "PN-SMALL", x: 34, y: 30, side: "TOP" },
    // R1's footprint and label reach over U3.
    { refDes: "U3", partNumber: "PN-MID", x: 60, y: 30, side: "BOTTOM" },
    { refDes: "R1", partNumber: "PN-SMALL", x: 63, y: 31, side: "TOP" },
    // Cut by the canvas's right edge once zoomed in.
    { refDes: "C1", partNumber: "PN-MID", x: 93, y: 10, rotation: 90, side: "TOP" },
    { refDes: "C2", partNumber: "PN-MID", x: 15, y: 50, side: "BOTTOM" },
  ],
};

const canvasOf = (page: Page) => page.getByLabel("2D board view");

/** The canvas's pixels as one hash: whether the canvas still changes. */
function canvasHash(page: Page): Promise<number> {
  return canvasOf(page).evaluate((c: HTMLCanvasElement) => {
    const data = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
    let h = 0x811c9dc5;
    for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 0x01000193);
    return h >>> 0;
  });
}

/** The canvas's hash once two reads a moment apart agree. */
async function settledHash(page: Page): Promise<number> {
  let last = await canvasHash(page);
  await expect(async () => {
    await page.waitForTimeout(250);
    const again = await canvasHash(page);
    const settled = again === last;
    last = again;
    expect(settled).toBe(true);
  }).toPass();
  return last;
}

/** Counts from now on the canvas's draws whole (its pixel buffer put) and its boxes copied in. */
async function countDraws(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { __draws: { whole: number; boxes: number }; __drawsWrapped?: boolean };
    w.__draws = { whole: 0, boxes: 0 };
    if (w.__drawsWrapped) return;
    w.__drawsWrapped = true;
    const proto = CanvasRenderingContext2D.prototype;
    const ours = (ctx: CanvasRenderingContext2D) => ctx.canvas.getAttribute("aria-label") === "2D board view";
    const put = proto.putImageData;
    proto.putImageData = function (this: CanvasRenderingContext2D, ...args: unknown[]) {
      if (ours(this)) w.__draws.whole++;
      return (put as (...a: unknown[]) => void).apply(this, args);
    };
    const draw = proto.drawImage;
    proto.drawImage = function (this: CanvasRenderingContext2D, ...args: unknown[]) {
      if (ours(this) && args.length === 9) w.__draws.boxes++;
      return (draw as (...a: unknown[]) => void).apply(this, args);
    };
  });
}

/** Keeps the canvas's pixels now in the page. */
function keepPixels(page: Page): Promise<void> {
  return canvasOf(page).evaluate((c: HTMLCanvasElement) => {
    (window as unknown as { __kept: Uint8ClampedArray }).__kept = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
  });
}

/** How many pixels differ from the kept ones, and the box around them (x0, y0, x1, y1). */
function differenceFromKept(page: Page): Promise<{ pixels: number; box: number[] | null }> {
  return canvasOf(page).evaluate((c: HTMLCanvasElement) => {
    const kept = (window as unknown as { __kept: Uint8ClampedArray }).__kept;
    const now = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
    let pixels = 0;
    let box: number[] | null = null;
    for (let i = 0; i < now.length; i += 4) {
      if (now[i] === kept[i] && now[i + 1] === kept[i + 1] && now[i + 2] === kept[i + 2] && now[i + 3] === kept[i + 3]) continue;
      pixels++;
      const x = (i >> 2) % c.width;
      const y = Math.floor((i >> 2) / c.width);
      box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
    }
    return { pixels, box };
  });
}

const drawsOf = (page: Page) => page.evaluate(() => (window as unknown as { __draws: { whole: number; boxes: number } }).__draws);

async function chooseColorMode(page: Page, label: string) {
  await page.getByRole("button", { name: "Color mode" }).click();
  await page.getByRole("menuitem", { name: label, exact: true }).click();
}

/** Where board point (x, y) lies on the page at `zoomSteps` presses of Zoom in from the fit. */
async function pageOf(page: Page, x: number, y: number, zoomSteps: number) {
  const canvas = canvasOf(page);
  const size = await canvas.evaluate((c: HTMLCanvasElement) => ({ width: c.width, height: c.height }));
  const points = [{ x: 0, y: 0 }, { x: BOARD.width, y: 0 }, { x: BOARD.width, y: BOARD.height }, { x: 0, y: BOARD.height }, ...BOARD.placements];
  const fitted = fitViewToPoints(points, size);
  const view: CanvasViewState = { ...fitted, zoom: fitted.zoom * 1.2 ** zoomSteps };
  const box = (await canvas.boundingBox())!;
  const s = boardToScreen(view, size, x, y);
  return { x: box.x + s.x, y: box.y + s.y, zoom: view.zoom, screen: s, size };
}

const listRow = (page: Page, refDes: string) =>
  page.getByRole("region", { name: "Component list" }).getByRole("row", { name: new RegExp(`^${refDes}\\b`) });

interface Step {
  name: string;
  act: (page: Page) => Promise<void>;
  /** Drawn in place (true) or whole, the change being too large. */
  inPlace: boolean;
}

const clickPart = (x: number, y: number, zoomSteps = 0) => async (page: Page) => {
  const at = await pageOf(page, x, y, zoomSteps);
  await page.mouse.click(at.x, at.y);
};

const STEPS: Step[] = [
  { name: "a part selected from none, in the view", act: clickPart(26, 27), inPlace: true },
  { name: "another part, lying over the first", act: clickPart(35, 30), inPlace: true },
  { name: "a part a neighbour's footprint and label reach over, from the list", act: (page) => listRow(page, "U3").click(), inPlace: true },
  { name: "a part added with Ctrl in the list", act: (page) => listRow(page, "C2").click({ modifiers: ["Control"] }), inPlace: true },
  { name: "the part under another, from the list", act: (page) => listRow(page, "U1").click(), inPlace: true },
  { name: "the selection cleared", act: (page) => page.keyboard.press("Escape"), inPlace: true },
];

async function expectAsFullDraw(page: Page, step: Step, modes: [string, string]) {
  await countDraws(page);
  await step.act(page);
  await settledHash(page);
  await keepPixels(page);
  const draws = await drawsOf(page);
  if (step.inPlace) expect(draws.whole === 0 && draws.boxes > 0, `${step.name}: drawn in place`).toBe(true);
  else expect(draws.whole, `${step.name}: drawn whole`).toBeGreaterThan(0);
  // Drawn whole: another colour mode and back.
  await chooseColorMode(page, modes[0]);
  await settledHash(page);
  await chooseColorMode(page, modes[1]);
  await settledHash(page);
  const diff = await differenceFromKept(page);
  expect(diff, step.name).toEqual({ pixels: 0, box: null });
}

test("a selection change redraws the 2D view as a full draw would", async ({ page, host }) => {
  test.setTimeout(120_000);
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-selection-"));
  try {
    await importBoardPair(page, host, folder, BOARD);
    const fit = await pageOf(page, 0, 0, 0);
    // Labels on every part, footprints drawn as bitmaps: the case a partial redraw serves.
    expect(fit.zoom).toBeGreaterThan(6);
    expect(fit.zoom * 1.2 ** 2).toBeLessThan(12);
    // A search every part number matches opens every group of the list.
    await page.getByLabel("Search components").fill("pn-");
    await settledHash(page);
    for (const step of STEPS) await expectAsFullDraw(page, step, ["Power", "Top/Bottom"]);

    // Powers on two parts, then the heat map's colours.
    for (const [refDes, power] of [["U1", "0.5"], ["U3", "2"]]) {
      await listRow(page, refDes).click();
      await page.locator("input[id$='-power']").fill(power);
      await page.locator("input[id$='-power']").press("Enter");
    }
    // A click on the bare board clears the selection (and leaves the field).
    await clickPart(90, 50)(page);
    await chooseColorMode(page, "Power");
    await settledHash(page);
    await expectAsFullDraw(page, { name: "heat map: a part selected", act: clickPart(60, 29), inPlace: true }, ["Power Density", "Power"]);
    await expectAsFullDraw(page, { name: "heat map: another part", act: clickPart(26, 27), inPlace: true }, ["Power Density", "Power"]);
    await chooseColorMode(page, "Top/Bottom");
    await settledHash(page);

    // A box around the whole board selects every part, H1 a quarter of the view: drawn whole.
    const from = await pageOf(page, -2, BOARD.height + 2, 0);
    const to = await pageOf(page, BOARD.width + 2, -2, 0);
    await expectAsFullDraw(
      page,
      {
        name: "every part boxed, drawn whole",
        act: async (p) => {
          await p.mouse.move(from.x, from.y);
          await p.mouse.down();
          await p.mouse.move(to.x, to.y, { steps: 6 });
          await p.mouse.up();
        },
        inPlace: false,
      },
      ["Power", "Top/Bottom"],
    );

    // Zoomed in twice, C1 is cut by the canvas's right edge.
    await page.keyboard.press("Escape");
    for (let i = 0; i < 2; i++) await page.getByTitle("Zoom in").click();
    await settledHash(page);
    const c1 = await pageOf(page, 93, 10, 2);
    expect(c1.screen.x - 2 * c1.zoom).toBeLessThan(c1.size.width - 4);
    expect(c1.screen.x + 2 * c1.zoom).toBeGreaterThan(c1.size.width);
    const edge = async (p: Page) => p.mouse.click(c1.x - c1.screen.x + c1.size.width - 3, c1.y);
    await expectAsFullDraw(page, { name: "a part at the view's edge", act: edge, inPlace: true }, ["Power", "Top/Bottom"]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
