import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "@playwright/test";

import { fitViewToPoints, boardToScreen } from "../home/views/geometry/viewTransform";
import type { BoardSpec } from "./boardPair";
import { expect, importBoardPair, test, type TestHost } from "./fixtures";

// WebGL in headless Chromium without a GPU needs the software renderer.
test.use({ launchOptions: { executablePath: "/usr/bin/chromium", args: ["--no-sandbox", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"] } });

const BOARD: BoardSpec = {
  name: "views-board",
  width: 60,
  height: 40,
  thickness: 1.6,
  holes: [{ x: 5, y: 35, dia: 2 }],
  footprints: [
    { partNumber: "PN-U1", length: 10, width: 10, height: 2 },
    { partNumber: "PN-R1", length: 6, width: 4, height: 1 },
    { partNumber: "PN-C1", length: 4, width: 4, height: 3 },
  ],
  placements: [
    { refDes: "U1", partNumber: "PN-U1", x: 30, y: 20, side: "TOP" },
    { refDes: "R1", partNumber: "PN-R1", x: 10, y: 10, side: "BOTTOM" },
    { refDes: "C1", partNumber: "PN-C1", x: 50, y: 30, side: "TOP" },
  ],
};

const TOP = [0x42, 0x85, 0xf4];
const BOTTOM = [0xea, 0x43, 0x35];
const AMBER = [0xfb, 0xbf, 0x24];

async function importBoard(page: Page, host: TestHost, folder: string) {
  await importBoardPair(page, host, folder, BOARD);
}

/** Where a board point lies on the 2D canvas, from the canvas size and the fitted view. */
async function screenOf(page: Page, x: number, y: number) {
  const canvas = page.getByLabel("2D board view");
  const size = await canvas.evaluate((c: HTMLCanvasElement) => ({ width: c.width, height: c.height }));
  const points = [{ x: 0, y: 0 }, { x: 60, y: 0 }, { x: 60, y: 40 }, { x: 0, y: 40 }, ...BOARD.placements];
  const view = fitViewToPoints(points, size);
  const box = (await canvas.boundingBox())!;
  const s = boardToScreen(view, size, x, y);
  return { x: s.x, y: s.y, pageX: box.x + s.x, pageY: box.y + s.y, zoom: view.zoom };
}

async function pixelAt(page: Page, x: number, y: number): Promise<number[]> {
  const s = await screenOf(page, x, y);
  return page.getByLabel("2D board view").evaluate(
    (c: HTMLCanvasElement, p) => Array.from(c.getContext("2d")!.getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data.slice(0, 3)),
    s,
  );
}

async function alphaAt(page: Page, x: number, y: number): Promise<number> {
  const s = await screenOf(page, x, y);
  return page.getByLabel("2D board view").evaluate((c: HTMLCanvasElement, p) => c.getContext("2d")!.getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data[3], s);
}

async function expectColourAt(page: Page, x: number, y: number, rgb: number[]) {
  await expect.poll(() => pixelAt(page, x, y)).toEqual(rgb);
}

async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
}

test("the 2D view draws sides and selection, and boxes select by direction", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-"));
  try {
    await importBoard(page, host, folder);
    // Probes sit 3 mm off each centre, clear of the reference designator labels.
    await expectColourAt(page, 30, 17, TOP);
    await expectColourAt(page, 10, 8.5, BOTTOM);
    await expectColourAt(page, 50, 28.5, TOP);

    const u1 = await screenOf(page, 30, 20);
    const halfPx = 5 * u1.zoom;
    await page.mouse.click(u1.pageX, u1.pageY + 20);
    await expectColourAt(page, 30, 17, AMBER);
    await page.mouse.click(u1.pageX + halfPx + 40, u1.pageY);
    await expectColourAt(page, 30, 17, TOP);

    // Right to left over U1's right half takes it.
    await drag(page, { x: u1.pageX + halfPx + 30, y: u1.pageY - 20 }, { x: u1.pageX + 10, y: u1.pageY + 20 });
    await expectColourAt(page, 30, 17, AMBER);
    await page.keyboard.press("Escape");
    await expectColourAt(page, 30, 17, TOP);
    // Left to right over the same half leaves it out.
    await drag(page, { x: u1.pageX + 10, y: u1.pageY - 20 }, { x: u1.pageX + halfPx + 30, y: u1.pageY + 20 });
    await page.waitForTimeout(200);
    await expectColourAt(page, 30, 17, TOP);

    // The side filter hides the bottom side.
    await page.getByRole("tab", { name: "Top" }).click();
    await expect.poll(() => alphaAt(page, 10, 8.5)).toBe(0);
    await page.getByRole("tab", { name: "All" }).click();

    // With nothing selected the selection items are disabled; the image items are not.
    await page.mouse.click(u1.pageX + halfPx + 40, u1.pageY, { button: "right" });
    const menu = page.getByRole("menu", { name: "Board view menu" });
    await expect(menu.getByRole("menuitem", { name: "Hide others" })).toBeDisabled();
    await expect(menu.getByRole("menuitem", { name: "Copy image" })).toBeEnabled();
    await page.keyboard.press("Escape");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

/** The RGBA values of a PNG at the points asked for, decoded by the page. */
async function pngPixels(page: Page, bytes: Buffer, points: number[][]): Promise<number[][]> {
  return page.evaluate(
    async ({ b64, points }) => {
      const img = new Image();
      img.src = "data:image/png;base64," + b64;
      await img.decode();
      const c = document.createElement("canvas");
      c.width = img.width;
      c.height = img.height;
      const ctx = c.getContext("2d")!;
      ctx.drawImage(img, 0, 0);
      return points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data));
    },
    { b64: bytes.toString("base64"), points },
  );
}

async function pngFacts(page: Page, bytes: Buffer) {
  // IHDR holds the width and height right after the signature and chunk header.
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  const corners = await pngPixels(page, bytes, [
    [0, 0],
    [width - 1, 0],
    [0, height - 1],
    [width - 1, height - 1],
    [25, 25],
  ]);
  return { width, height, corners };
}

test("typing a value keeps the 2D view's zoom; Fit to board still fits", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-"));
  try {
    await importBoard(page, host, folder);
    await expectColourAt(page, 30, 17, TOP);
    const u1 = await screenOf(page, 30, 20);
    await page.mouse.click(u1.pageX, u1.pageY + 20);
    await expectColourAt(page, 30, 17, AMBER);
    for (let i = 0; i < 3; i++) await page.getByTitle("Zoom in").click();
    const canvas = page.getByLabel("2D board view");
    // A hash of the canvas's pixels, so a failure prints two numbers, not two images.
    const image = () =>
      canvas.evaluate((c: HTMLCanvasElement) => {
        const data = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
        let h = 0x811c9dc5;
        for (let i = 0; i < data.length; i++) h = Math.imul(h ^ data[i], 0x01000193);
        return h >>> 0;
      });
    // The zoom has settled when two reads a moment apart agree.
    let zoomed = await image();
    await expect(async () => {
      await page.waitForTimeout(300);
      const again = await image();
      const settled = again === zoomed;
      zoomed = again;
      expect(settled).toBe(true);
    }).toPass();

    await page.locator("input[id$='-power']").fill("0.5");
    await expect(page.getByRole("region", { name: "Component list" }).getByRole("row", { name: /^U1/ })).toContainText("0.500");
    await page.waitForTimeout(500);
    expect(await image()).toBe(zoomed);

    await page.getByTitle("Fit to board").click();
    await expect.poll(image).not.toBe(zoomed);
    await expectColourAt(page, 30, 17, AMBER);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the 2D view, shown again after the 3D view, starts fitted and shows the selection made in 3D", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-"));
  try {
    await importBoard(page, host, folder);
    await expectColourAt(page, 30, 17, TOP);
    // Away from the fitted view first: coming back starts fitted again, as a new view does.
    for (let i = 0; i < 2; i++) await page.getByTitle("Zoom in").click();

    await page.getByRole("tab", { name: "3D" }).click();
    const help = page.getByTestId("view3d-help");
    await expect(help).toContainText("Components: 3", { timeout: 20_000 });
    await expect(page.getByLabel("2D board view")).toBeHidden();
    // The 2D view's zoom buttons are out of reach while it is hidden.
    await expect(page.getByRole("button", { name: "Zoom in" })).toHaveCount(0);
    await page.waitForTimeout(500);
    await page.keyboard.press("z");
    const box = (await page.getByTestId("board-3d-view").locator("canvas").first().boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await expect(help).toContainText("Focus: U1 (PN-U1)");

    await page.getByRole("tab", { name: "2D" }).click();
    await expect(page.getByTestId("board-3d-view")).toBeHidden();
    await expectColourAt(page, 30, 17, AMBER);
    await expectColourAt(page, 10, 8.5, BOTTOM);
    // The keys are the shown view's: Escape clears the selection, and the 2D view redraws.
    await page.keyboard.press("Escape");
    await expectColourAt(page, 30, 17, TOP);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the preview image saves through the dialog, falls back to a download, and is the view's size on white", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-"));
  try {
    await importBoard(page, host, folder);
    const canvas = page.getByLabel("2D board view");
    const size = await canvas.evaluate((c: HTMLCanvasElement) => ({ width: c.width, height: c.height, css: c.clientWidth }));
    expect(size.width).toBe(size.css);
    const box = (await canvas.boundingBox())!;

    const saved = path.join(folder, "out.png");
    await host.answerNextDialog(saved);
    await page.mouse.click(box.x + 5, box.y + 5, { button: "right" });
    await page.getByRole("menuitem", { name: "Save image as" }).click();
    await expect(page.getByRole("menu", { name: "Board view menu" })).toBeHidden({ timeout: 20_000 });
    await expect.poll(async () => (await host.invoke("fs_path_exists", { path: saved })).value, { timeout: 20_000 }).toBe(true);
    const fromDialog = await pngFacts(page, readFileSync(saved));
    expect([fromDialog.width, fromDialog.height]).toEqual([size.width, size.height]);

    // A write that fails (a path below a regular file) hands the same image over as a download.
    await host.answerNextDialog(path.join(saved, "x.png"));
    await page.mouse.click(box.x + 5, box.y + 5, { button: "right" });
    const downloadPromise = page.waitForEvent("download");
    await page.getByRole("menuitem", { name: "Save image as" }).click();
    const download = await downloadPromise;
    expect(download.suggestedFilename()).toBe("pcb-preview.png");
    const facts = await pngFacts(page, readFileSync(await download.path()));
    expect([facts.width, facts.height]).toEqual([size.width, size.height]);
    // Opaque white where the canvas is transparent; the corners at most carry the faint grid.
    const [offGrid, ...corners] = [facts.corners[4], ...facts.corners.slice(0, 4)];
    expect(offGrid).toEqual([255, 255, 255, 255]);
    for (const corner of corners) {
      expect(corner[3]).toBe(255);
      expect(Math.min(...corner.slice(0, 3))).toBeGreaterThanOrEqual(0xf3);
    }

    // The second dialog started in the folder of the first saved image.
    const dialogs = await host.dialogs();
    const pngDialogs = dialogs.filter((d) => d.title === "Save Preview Image");
    expect(pngDialogs).toHaveLength(2);
    expect(JSON.stringify(pngDialogs[1])).toContain(folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

/** How many times the page's renderer copied a 2D canvas for the compositor while `run` ran. */
async function canvasCopiesDuring(page: Page, run: () => Promise<void>): Promise<number> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Tracing.start", { categories: "blink,cc,toplevel", transferMode: "ReturnAsStream" });
  await run();
  const done = new Promise<string>((resolve) => cdp.once("Tracing.tracingComplete", (e) => resolve(e.stream!)));
  await cdp.send("Tracing.end");
  const handle = await done;
  let text = "";
  for (;;) {
    const chunk = await cdp.send("IO.read", { handle });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString("utf8") : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.detach();
  const parsed = JSON.parse(text);
  const events: { name: string; ph: string }[] = Array.isArray(parsed) ? parsed : parsed.traceEvents;
  return events.filter((e) => e.ph === "X" && /ProduceCanvasResource$/.test(e.name)).length;
}

/**
 * Points in the middle of the 2D view (clear of its buttons and menus) where the screen shows
 * other colours than the canvas holds over the view's white ground.
 */
async function screenDiffersFromCanvas(page: Page): Promise<string[]> {
  const canvas = page.getByLabel("2D board view");
  // A shot of the page as it is: an element's own shot may lay the page out anew first.
  const shot = await page.screenshot({ clip: (await canvas.boundingBox())! });
  const size = await canvas.evaluate((c: HTMLCanvasElement) => ({ width: c.width, height: c.height }));
  const points: number[][] = [];
  for (let y = Math.round(size.height * 0.25); y < size.height * 0.75; y += 7) {
    for (let x = Math.round(size.width * 0.25); x < size.width * 0.75; x += 7) points.push([x, y]);
  }
  const shown = await pngPixels(page, shot, points);
  const drawn = await canvas.evaluate((c: HTMLCanvasElement, points) => {
    const ctx = c.getContext("2d")!;
    return points.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data));
  }, points);
  return points.flatMap(([x, y], i) => {
    const a = drawn[i][3] / 255;
    const over = drawn[i].slice(0, 3).map((v) => v * a + 255 * (1 - a));
    return over.some((v, k) => Math.abs(v - shown[i][k]) > 3) ? [`${x},${y}: drawn ${drawn[i]}, shown ${shown[i]}`] : [];
  });
}

test("an idle 2D view is not copied to the compositor while the page updates around it", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-"));
  try {
    await importBoard(page, host, folder);
    await expectColourAt(page, 30, 17, TOP);
    await page.waitForTimeout(300);
    // Forty frames in which the page changes beside the view (as a scrolled list does).
    const idle = await canvasCopiesDuring(page, () =>
      page.evaluate(
        () =>
          new Promise<void>((resolve) => {
            const ticker = document.createElement("div");
            ticker.style.cssText = "position:fixed;left:0;top:0;z-index:99";
            document.body.append(ticker);
            let frame = 0;
            const tick = () => {
              ticker.textContent = String(frame);
              if (++frame <= 40) requestAnimationFrame(tick);
              else {
                ticker.remove();
                resolve();
              }
            };
            requestAnimationFrame(tick);
          }),
      ),
    );
    expect(idle).toBeLessThanOrEqual(2);
    // The view's own drawing still reaches the screen, as a copy per drawn frame.
    const box = (await page.getByLabel("2D board view").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const zoomed = await canvasCopiesDuring(page, async () => {
      for (let i = 0; i < 5; i++) {
        await page.mouse.wheel(0, -100);
        await page.waitForTimeout(50);
      }
      await page.waitForTimeout(400);
    });
    expect(zoomed).toBeGreaterThan(0);
    expect(await screenDiffersFromCanvas(page)).toEqual([]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test("the 3D view picks the centred component after z and exports the board from z -0.8 to 0.8", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-"));
  try {
    await importBoard(page, host, folder);
    await page.getByRole("tab", { name: "3D" }).click();
    const view = page.getByTestId("board-3d-view");
    const help = page.getByTestId("view3d-help");
    // The view's code loads with the first switch to it, which takes seconds on a busy machine.
    await expect(help).toContainText("Components: 3", { timeout: 20_000 });
    await expect(page.getByRole("tab", { name: "Top" })).toBeHidden();
    const canvas = view.locator("canvas").first();
    await expect(canvas).toBeVisible();
    await page.waitForTimeout(500);
    await page.keyboard.press("z");
    const box = (await canvas.boundingBox())!;
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await expect(help).toContainText("Selected: 1");
    await expect(help).toContainText("Focus: U1 (PN-U1)");
    // A double-click or right-click on the part keeps it selected.
    await page.mouse.dblclick(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: "right" });
    await page.waitForTimeout(200);
    await expect(help).toContainText("Selected: 1");
    // The focused part's label, also when the view opens with the part already focused.
    const label = view.getByText("U1", { exact: true });
    await expect(label).toBeVisible();
    await page.getByRole("tab", { name: "2D" }).click();
    await page.getByRole("tab", { name: "3D" }).click();
    await expect(label).toBeVisible();
    await page.waitForTimeout(500);
    await page.keyboard.press("z");

    // A click on the board beside the part clears the selection (the view opened fitted to the
    // board, so the part spans about a tenth of its width).
    await page.mouse.click(box.x + box.width / 2 + 100, box.y + box.height / 2);
    await expect(help).toContainText("Selected: 0");
    await expect(label).toHaveCount(0);

    const downloadPromise = page.waitForEvent("download");
    await page.getByRole("button", { name: "Export STL" }).click();
    const download = await downloadPromise;
    expect(download.suggestedFilename()).toBe("pcb_model.stl");
    await expect(page.getByText("3D model export complete")).toBeVisible();
    const stl = readFileSync(await download.path(), "utf8");
    const zs = new Set([...stl.matchAll(/vertex \S+ \S+ (\S+)/g)].map((m) => Math.round(Number(m[1]) * 1e4) / 1e4));
    // The board from -0.8 to 0.8, U1 (2 mm) and C1 (3 mm) on top, R1 (1 mm) below.
    expect([...zs].sort((a, b) => a - b)).toEqual([-1.8, -0.8, 0.8, 2.8, 3.8]);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
