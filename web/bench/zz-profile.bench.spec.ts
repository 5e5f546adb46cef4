import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { expect, test } from "../e2e/fixtures";
import { writeBoardForProfile } from "./zz-board";

test("profile", async ({ page, host }) => {
  const folder = mkdtempSync(path.join(tmpdir(), "prof-"));
  const emnPath = writeBoardForProfile(folder);
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.goto(host.url + "/");
  await host.answerNextDialog(emnPath);
  await page.getByRole("menuitem", { name: "File" }).click();
  await page.getByRole("menuitem", { name: "Import IDF..." }).click();
  await expect(page.getByRole("status")).toContainText("20,000 components", { timeout: 120_000 });
  await page.getByRole("textbox", { name: "Search components" }).fill("pn-");
  await page.waitForTimeout(3000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const m0 = (await cdp.send("Performance.getMetrics")).metrics;
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  await cdp.send("Profiler.start");
  const mode = process.env.PROF_MODE ?? "sort";
  if (mode === "search") {
    for (const t of ["R", "R1", "R12", "R1", "R", "", "C", "C3", "C", "pn-1", "pn-"]) { await page.getByRole("textbox", { name: "Search components" }).fill(t); await page.waitForTimeout(200); }
  } else if (mode === "sort") {
    for (let i = 0; i < 4; i++) { await page.getByRole("button", { name: "Sort by power" }).click(); await page.waitForTimeout(300); }
  } else {
    await page.evaluate(() => new Promise<void>((resolve) => { const s = document.querySelector('[data-testid="virtuoso-scroller"]') as HTMLElement; let n = 0; const t = () => { s.scrollTop += 240; if (++n < 150) requestAnimationFrame(t); else resolve(); }; requestAnimationFrame(t); }));
  }
  const { profile } = await cdp.send("Profiler.stop");
  const m1 = (await cdp.send("Performance.getMetrics")).metrics;
  for (const m of m1) { const a = m0.find((x: any) => x.name === m.name); if (/Duration|Count/.test(m.name)) console.log("METRIC", m.name, (m.value - (a?.value ?? 0)).toFixed(3)); }
  const self = new Map<string, number>();
  const byId = new Map(profile.nodes.map((n: any) => [n.id, n]));
  const dt = profile.timeDeltas as number[];
  const counts = new Map<number, number>();
  (profile.samples as number[]).forEach((id, i) => counts.set(id, (counts.get(id) ?? 0) + (dt[i] ?? 0)));
  for (const [id, us] of counts) {
    const n: any = byId.get(id);
    const key = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}:${n.callFrame.columnNumber}`;
    self.set(key, (self.get(key) ?? 0) + us);
  }
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 25);
  for (const [k, us] of top) console.log((us / 1000).toFixed(1).padStart(8), k);
});
