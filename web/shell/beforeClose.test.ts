// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { answerBeforeClose, onBeforeWindowClose, type CloseAnswer } from "./beforeClose";

describe("the page's answer before its window closes", () => {
  it.each([
    { name: "no hook", answers: [], close: true },
    { name: "every hook done", answers: [{ close: true }, { close: true }], close: true },
    { name: "one hook keeps the window", answers: [{ close: true }, { close: false }], close: false },
    { name: "a hook that fails lets the window go", answers: ["fails" as const, { close: true }], close: true },
  ])("$name", async ({ answers, close }) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const removers = answers.map((a) =>
      onBeforeWindowClose(() => (a === "fails" ? Promise.reject(new Error("boom")) : Promise.resolve(a as CloseAnswer))),
    );
    await expect(answerBeforeClose()).resolves.toEqual({ close });
    if (answers.length > 0) await expect(window.__TOBRISK_BEFORE_CLOSE__!()).resolves.toEqual({ close });
    removers.forEach((remove) => remove());
    await expect(answerBeforeClose()).resolves.toEqual({ close: true });
  });
});
