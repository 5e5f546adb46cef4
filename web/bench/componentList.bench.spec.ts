// The component list on a board of 20,000 placements, imported as a user would: how long the
// frame of a full re-render after a sort takes (flipping between orders already sorted, and the
// first sort after an edit), how much main-thread work each frame of a fast scroll costs, and how
// long a search keystroke takes to show.
// Writes its figures as JSON to the path in TOBRISK_BENCH_OUT.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import type { Page } from "@playwright/test";

import { expect, test } from "../e2e/fixtures";

import { traceMainThread } from "./mainThreadTrace";

const COMPONENTS = 20_000;
const PART_NUMBERS = 400;
const RUNS = 7;
const EDIT_RUNS = 5;
// Longer than the autosave's wait after an edit and its write of the board.
const AUTOSAVE_WAIT_MS = 3000;
// About 340 rows a second: a fast drag of the scroll bar.
const SCROLL_STEP_PX = 160;

function writeBoard(folder: string): string {
  const emn = [".HEADER", 'BOARD_FILE 3.0 "Bench Generator" 2026/12/15.12:00:00 1', '"bench20k" MM', ".END_HEADER"];
  emn.push(".BOARD_OUTLINE ECAD", "1.6", "0 0 0 0", "0 400 0 0", "0 400 300 0", "0 0 300 0", "0 0 0 0", ".END_BOARD_OUTLINE");
  emn.push(".PLACEMENT");
  for (let i = 0; i < COMPONENTS; i++) {
    const pn = i % PART_NUMBERS;
    const prefix = "RCULDQ"[pn % 6];
    emn.push(`"PKG${pn}" "PN-${pn}" ${prefix}${i + 1}`);
    emn.push(`${(5 + (i % 200) * 1.95).toFixed(3)} ${(5 + Math.floor(i / 200) * 2.9).toFixed(3)} 0 ${(i % 4) * 90} ${i % 3 === 0 ? "BOTTOM" : "TOP"} PLACED`);
  }
  emn.push(".END_PLACEMENT");
  const emp = [".HEADER", 'LIBRARY_FILE 3.0 "Bench Generator" 2026/12/15.12:00:00 1', ".END_HEADER"];
  for (let pn = 0; pn < PART_NUMBERS; pn++) {
    emp.push(".ELECTRICAL", `"PKG${pn}" "PN-${pn}" MM 0.5`, "0 -0.5 -0.25 0", "0 0.5 -0.25 0", "0 0.5 0.25 0", "0 -0.5 0.25 0", "0 -0.5 -0.25 0", ".END_ELECTRICAL");
  }
  writeFileSync(path.join(folder, "bench20k.emn"), emn.join("\n") + "\n");
  writeFileSync(path.join(folder, "bench20k.emp"), emp.join("\n") + "\n");
  return path.join(folder, "bench20k.emn");
}

/** Resolves when the frame after the current task has been rendered (style, layout, paint). */
const AFTER_NEXT_FRAME = `() => new Promise((resolve) => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve(performance.now());
  channel.port2.postMessage(0);
}))`;

let stampCount = 0;

/** Wall time from the action to its frame on screen; `marks` names the span in a trace. */
async function timeToScreen(page: Page, action: string, marks?: string[]): Promise<number> {
  const mark = `bench-${stampCount++}`;
  marks?.push(mark);
  return page.evaluate(`(async () => {
    const afterNextFrame = ${AFTER_NEXT_FRAME};
    await afterNextFrame();
    console.timeStamp(${JSON.stringify(mark + "-start")});
    const start = performance.now();
    ${action}
    const end = await afterNextFrame();
    console.timeStamp(${JSON.stringify(mark + "-end")});
    return end - start;
  })()`);
}

/**
 * The frame a click on `selector` sets off. The click is dispatched as a frame begins, as the
 * browser dispatches input, and the frame's time runs from its begin time to the end of the
 * tasks the click set off: its handler, React's render, commit and effects, style, layout and
 * paint. Waiting for the screen's next refresh is left out: that wait is the same however little
 * the click costs.
 */
async function clickFrame(page: Page, selector: string, marks: string[]): Promise<number> {
  const mark = `bench-${stampCount++}`;
  marks.push(mark);
  return page.evaluate(`(async () => {
    const afterNextFrame = ${AFTER_NEXT_FRAME};
    await afterNextFrame();
    return new Promise((resolve) => requestAnimationFrame((begin) => {
      console.timeStamp(${JSON.stringify(mark + "-start")});
      document.querySelector(${JSON.stringify(selector)}).click();
      // Two hops: the second lands after the effects React queued behind the first.
      const channel = new MessageChannel();
      let hops = 0;
      channel.port1.onmessage = () => {
        if (++hops < 2) return channel.port2.postMessage(0);
        console.timeStamp(${JSON.stringify(mark + "-end")});
        resolve(performance.now() - begin);
      };
      channel.port2.postMessage(0);
    }));
  })()`);
}

/**
 * One fast scroll through the list, a step per frame. A frame's time is its main-thread work:
 * from the frame's begin time to the end of the tasks it set off (the list's scroll handling,
 * React's render and commit, style, layout and paint).
 */
async function scrollFrames(page: Page, frames: number, step: number): Promise<number[]> {
  return page.evaluate(
    ({ frames, step }) =>
      new Promise<number[]>((resolve) => {
        const scroller = document.querySelector('[role="grid"][aria-label="Components"]') as HTMLElement;
        const times: number[] = [];
        let frame = 0;
        const tick = (begin: number) => {
          scroller.scrollTop += step;
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            // The first frame starts from rest; measure the scroll once it is under way.
            if (frame > 0) times.push(performance.now() - begin);
            frame++;
            if (frame <= frames) requestAnimationFrame(tick);
            else resolve(times);
          };
          channel.port2.postMessage(0);
        };
        requestAnimationFrame(tick);
      }),
    { frames, step },
  );
}

async function typeSearch(page: Page, text: string, marks?: string[]): Promise<number> {
  return timeToScreen(
    page,
    `const input = document.querySelector('input[aria-label="Search components"]');
     const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
     setValue.call(input, ${JSON.stringify(text)});
     input.dispatchEvent(new Event("input", { bubbles: true }));`,
    marks,
  );
}

test("component list of 20,000 placements", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "tobrisk-bench-list-"));
  try {
    const emnPath = writeBoard(folder);
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.goto(host.url + "/");
    await host.answerNextDialog(emnPath);
    await page.getByRole("menuitem", { name: "File" }).click();
    await page.getByRole("menuitem", { name: "Import IDF..." }).click();
    await expect(page.getByRole("status")).toContainText("20,000 components", { timeout: 120_000 });
    const list = page.getByRole("region", { name: "Component list" });
    await expect(list.getByRole("row", { name: "Group PN-0" })).toBeVisible();
    // The autosave of the new project writes the whole board; let it end before measuring the list.
    const saved = path.join(host.home, ".tobrisk", "bench20k.brevix");
    await expect.poll(async () => (await host.invoke("fs_path_exists", { path: saved })).value, { timeout: 120_000 }).toBe(true);
    await page.waitForTimeout(1000);

    // Every group open: 20,400 items in the list.
    await page.getByRole("textbox", { name: "Search components" }).fill("");
    await typeSearch(page, "pn-");

    const render: number[] = [];
    const renderMarks: string[] = [];
    const renderTrace = await traceMainThread(page, async () => {
      for (let i = 0; i < RUNS; i++) {
        render.push(await clickFrame(page, 'button[aria-label="Sort by power"]', renderMarks));
      }
    });
    const renderCpu = renderMarks.map((m) => renderTrace.windowCpu(`${m}-start`, `${m}-end`));

    // The sorts above flip between orders the list already holds; the first sort after an edit
    // sorts afresh. Each run edits the first group shown (its box), lets the autosave pass, then
    // sorts.
    const firstSort: number[] = [];
    const firstSortCpu: number[] = [];
    for (let i = 0; i < EDIT_RUNS; i++) {
      await page.evaluate(() => (document.querySelector('[role="row"][aria-label^="Group "] input') as HTMLInputElement).click());
      await page.waitForTimeout(AUTOSAVE_WAIT_MS);
      const marks: string[] = [];
      const sortKey = i % 2 === 0 ? "Sort by part number" : "Sort by power";
      const trace = await traceMainThread(page, async () => {
        firstSort.push(await clickFrame(page, `button[aria-label="${sortKey}"]`, marks));
      });
      firstSortCpu.push(trace.windowCpu(`${marks[0]}-start`, `${marks[0]}-end`));
    }

    const scroll: number[] = [];
    const worst: number[] = [];
    const scrollCpu: number[] = [];
    const worstCpu: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      await page.evaluate(() => {
        (document.querySelector('[role="grid"][aria-label="Components"]') as HTMLElement).scrollTop = 0;
      });
      // The jump back to the top builds a whole window of rows: that is no scroll frame.
      await page.evaluate(`(async () => { const afterNextFrame = ${AFTER_NEXT_FRAME}; await afterNextFrame(); await afterNextFrame(); })()`);
      let frames: number[] = [];
      const trace = await traceMainThread(page, async () => {
        frames = await scrollFrames(page, 120, SCROLL_STEP_PX);
      });
      scroll.push(...frames);
      worst.push(Math.max(...frames));
      // The trace's first and last frames straddle the start and end of the run.
      const cpu = trace.frameCpu().slice(1, -1);
      scrollCpu.push(...cpu);
      worstCpu.push(Math.max(...cpu));
    }

    const search: number[] = [];
    const searchMarks: string[] = [];
    const searchTrace = await traceMainThread(page, async () => {
      for (const text of ["", "R", "R1", "R12", "R1", "R", "", "C", "C3", "C", "pn-1", "pn-"]) {
        search.push(await typeSearch(page, text, searchMarks));
      }
    });
    const searchCpu = searchMarks.map((m) => searchTrace.windowCpu(`${m}-start`, `${m}-end`));

    const out = process.env.TOBRISK_BENCH_OUT;
    const figures = { render, firstSort, scroll, worst, search, renderCpu, firstSortCpu, scrollCpu, worstCpu, searchCpu };
    if (out) writeFileSync(out, JSON.stringify(figures));
    else console.log(JSON.stringify(figures));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
