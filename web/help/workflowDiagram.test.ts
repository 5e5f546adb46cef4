// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

const svgText = readFileSync(path.resolve(import.meta.dirname, "../public/help/tobrisk-workflow.svg"), "utf8");
const doc = new DOMParser().parseFromString(svgText, "image/svg+xml");

describe("workflow diagram", () => {
  it("is well-formed SVG of the expected size", () => {
    expect(doc.querySelector("parsererror")).toBeNull();
    expect(doc.documentElement.getAttribute("viewBox")).toBe("0 0 1134 536");
  });

  it("hides its animation layer when reduced motion is asked for", () => {
    expect(doc.getElementById("workflow-animation")).not.toBeNull();
    const css = doc.querySelector("style")?.textContent ?? "";
    expect(css.replace(/\s+/g, "")).toContain("@media(prefers-reduced-motion:reduce){#workflow-animation{display:none}}");
  });

  it("sends one dot along every connector, three seconds each, staggered", () => {
    const dots = Array.from(doc.querySelectorAll("#workflow-animation animateMotion"), (m) => ({
      path: m.querySelector("mpath")?.getAttribute("href"),
      begin: m.getAttribute("begin"),
      dur: m.getAttribute("dur"),
      backwards: m.getAttribute("keyPoints") === "1;0",
      endless: m.getAttribute("repeatCount") === "indefinite",
    }));
    const expected = [
      ["#wf-import-core", "0s", false],
      ["#wf-core-library", "0.21s", false],
      ["#wf-library-core", "0.42s", false],
      ["#wf-export-0", "0.63s", false],
      ["#wf-export-1", "0.84s", false],
      ["#wf-export-2", "1.05s", false],
      ["#wf-export-3", "1.26s", false],
      ["#wf-export-4", "1.47s", false],
      ["#wf-export-5", "1.68s", false],
      ["#wf-core-library", "1.71s", true],
      ["#wf-library-core", "1.92s", true],
    ].map(([p, begin, backwards]) => ({ path: p, begin, dur: "3s", backwards, endless: true }));
    expect(dots).toEqual(expected);
    for (const d of dots) expect(doc.querySelector(d.path!)?.tagName).toBe("path");
  });
});
