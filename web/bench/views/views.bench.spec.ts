// Frame times of the board views with 20,000 components: the 2D redraw while panning and wheel
// zooming at the fitted view (every component on screen), and the 3D frame interval while
// orbiting. Writes "sample" records for scripts/bench.d/lib/format.mjs to the file in VIEWS_BENCH_OUT.
import { appendFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "@playwright/test";

import { writeBoardPair } from "../../e2e/boardPair";
import { expect, test } from "../../e2e/fixtures";
import { largeBoard } from "./largeBoard";

const RUNS = 5;
const FRAMES = 60;
const ORBIT_STEPS = 30;
const only = process.env.VIEWS_BENCH_ONLY ?? "";
const out = process.env.VIEWS_BENCH_OUT ?? path.join(tmpdir(), "views-bench.txt");

function record(name: string, value: number, unit: string) {
  appendFileSync(out, `sample ${name} ${value.toFixed(3)} ${unit}\n`);
}

function stats(times: number[]) {
  const s = [...times].sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)] };
}

/**
 * Per event: the time the page spends handling it (the handlers and the updates they flush), and
 * the time from the first callback of the next frame to the end of the view's own draw (pixels
 * flushed).
 */
async function measure2d(page: Page, kind: "pan" | "zoom", frames: number): Promise<{ event: number[]; draw: number[] }> {
  return page.evaluate(
    async ({ kind, frames }) => {
      const canvas = document.querySelector<HTMLCanvasElement>('canvas[aria-label="2D board view"]')!;
      const r = canvas.getBoundingClientRect();
      const cx = r.left + r.width / 2;
      const cy = r.top + r.height / 2;
      if (kind === "pan") canvas.dispatchEvent(new MouseEvent("mousedown", { button: 1, clientX: cx, clientY: cy, bubbles: true, cancelable: true }));
      const times: number[] = [];
      const events: number[] = [];
      for (let i = 0; i < frames; i++) {
        await new Promise<void>((resolve) =>
          requestAnimationFrame(() => {
            let start = 0;
            requestAnimationFrame(() => (start = performance.now()));
            const dx = (i % 10 < 5 ? 1 : -1) * 4 * (i % 5);
            const dispatched = performance.now();
            if (kind === "pan") canvas.dispatchEvent(new MouseEvent("mousemove", { button: 1, clientX: cx + dx, clientY: cy + dx / 2, bubbles: true }));
            else canvas.dispatchEvent(new WheelEvent("wheel", { deltaY: i % 2 ? 100 : -100, clientX: cx + dx, clientY: cy, bubbles: true, cancelable: true }));
            // Queued after the handlers' own microtasks, so it runs once their updates are done.
            queueMicrotask(() => events.push(performance.now() - dispatched));
            requestAnimationFrame(() => {
              // Reading a pixel back makes the canvas finish the drawing it may have deferred.
              canvas.getContext("2d")!.getImageData(0, 0, 1, 1);
              times.push(performance.now() - start);
              resolve();
            });
          }),
        );
      }
      if (kind === "pan") canvas.dispatchEvent(new MouseEvent("mouseup", { button: 1, clientX: cx, clientY: cy, bubbles: true }));
      return { event: events, draw: times };
    },
    { kind, frames },
  );
}

test("board views with 20,000 components", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-views-bench-"));
  try {
    const emnPath = writeBoardPair(folder, largeBoard());
    await page.goto(host.url + "/");
    await host.answerNextDialog(emnPath);
    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Import IDF..." }).click();
    await expect(page.getByRole("status")).toContainText(/20,?000 components/, { timeout: 120_000 });
    await page.waitForTimeout(1000);

    for (const kind of only === "3d" ? [] : (["pan", "zoom"] as const)) {
      await measure2d(page, kind, 10); // warm-up: sprites made, code compiled
      for (let run = 0; run < RUNS; run++) {
        const { event, draw } = await measure2d(page, kind, FRAMES);
        const s = stats(draw);
        record(`views-2d-${kind}-20k-chromium`, s.median, "ms");
        record(`views-2d-${kind}-20k-chromium-p95`, s.p95, "ms");
        record(`views-2d-${kind}-event-20k-chromium`, stats(event).median, "ms");
      }
    }

    if (only === "2d") return;
    await page.getByRole("tab", { name: "3D" }).click();
    const canvas = page.getByTestId("board-3d-view").locator("canvas").first();
    await expect(canvas).toBeVisible();
    await page.waitForTimeout(2000);
    const box = (await canvas.boundingBox())!;
    for (let run = 0; run < RUNS; run++) {
      await page.evaluate(() => {
        const w = window as unknown as { __frames: number[]; __stop: boolean };
        w.__frames = [];
        w.__stop = false;
        let last = performance.now();
        const tick = (t: number) => {
          w.__frames.push(t - last);
          last = t;
          if (!w.__stop) requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      });
      const x0 = box.x + box.width / 3;
      const y0 = box.y + box.height / 2;
      await page.mouse.move(x0, y0);
      await page.mouse.down();
      for (let i = 0; i < ORBIT_STEPS; i++) {
        await page.mouse.move(x0 + 3 * i, y0 + (i % 20) - 10);
        await page.waitForTimeout(16);
      }
      await page.mouse.up();
      const frames = await page.evaluate(() => {
        const w = window as unknown as { __frames: number[]; __stop: boolean };
        w.__stop = true;
        return w.__frames.slice(2);
      });
      const s = stats(frames);
      record("views-3d-orbit-20k-chromium", s.median, "ms");
      record("views-3d-orbit-20k-chromium-p95", s.p95, "ms");
      record("views-3d-orbit-20k-chromium-fps", 1000 / s.median, "fps");
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
