// Main-thread CPU time from a Chromium trace, so the figures of a loaded, shared machine show
// the work the page does rather than how long the scheduler kept it waiting.
import type { CDPSession, Page } from "@playwright/test";

interface TraceEvent {
  name: string;
  cat: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string; data?: { message?: string } };
}

export interface MainThreadTrace {
  /** CPU milliseconds of the page's main thread between each animation frame and the next. */
  frameCpu(): number[];
  /** CPU milliseconds between `console.timeStamp(start)` and `console.timeStamp(end)`. */
  windowCpu(start: string, end: string): number;
}

async function readStream(cdp: CDPSession, handle: string): Promise<string> {
  let text = "";
  for (;;) {
    const chunk = await cdp.send("IO.read", { handle });
    text += chunk.base64Encoded ? Buffer.from(chunk.data, "base64").toString("utf8") : chunk.data;
    if (chunk.eof) break;
  }
  await cdp.send("IO.close", { handle });
  return text;
}

export async function traceMainThread(page: Page, run: () => Promise<void>): Promise<MainThreadTrace> {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Tracing.start", { categories: "toplevel,devtools.timeline", transferMode: "ReturnAsStream" });
  await run();
  const done = new Promise<string>((resolve) => cdp.once("Tracing.tracingComplete", (e) => resolve(e.stream!)));
  await cdp.send("Tracing.end");
  const parsed = JSON.parse(await readStream(cdp, await done));
  await cdp.detach();
  const events: TraceEvent[] = Array.isArray(parsed) ? parsed : parsed.traceEvents;

  // The renderer main thread that ran the page's animation frames.
  const frames = events.filter((e) => e.name === "FireAnimationFrame");
  const counts = new Map<string, number>();
  for (const e of frames) counts.set(`${e.pid}:${e.tid}`, (counts.get(`${e.pid}:${e.tid}`) ?? 0) + 1);
  const main = [...counts].sort((a, b) => b[1] - a[1])[0]?.[0];
  const onMain = (e: TraceEvent) => `${e.pid}:${e.tid}` === main;
  const tasks = events.filter(
    (e) => onMain(e) && e.ph === "X" && e.cat.includes("toplevel") && /RunTask$/.test(e.name) && e.dur !== undefined,
  );
  const cpuBetween = (from: number, to: number) => {
    let cpu = 0;
    for (const t of tasks) {
      const end = t.ts + (t.dur ?? 0);
      const overlap = Math.min(end, to) - Math.max(t.ts, from);
      if (overlap <= 0) continue;
      const dur = t.dur || 1;
      cpu += (t.tdur ?? t.dur ?? 0) * Math.min(1, overlap / dur);
    }
    return cpu / 1000;
  };
  const frameStarts = frames.filter(onMain).map((e) => e.ts).sort((a, b) => a - b);
  const stamps = events.filter((e) => onMain(e) && e.name === "TimeStamp");
  const stampAt = (message: string) => stamps.find((e) => e.args?.data?.message === message)?.ts;

  return {
    frameCpu: () => frameStarts.slice(0, -1).map((start, i) => cpuBetween(start, frameStarts[i + 1])),
    windowCpu: (start, end) => {
      const from = stampAt(start);
      const to = stampAt(end);
      return from === undefined || to === undefined ? Number.NaN : cpuBetween(from, to);
    },
  };
}
