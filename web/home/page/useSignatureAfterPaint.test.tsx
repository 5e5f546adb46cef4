// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { projectSignature } from "@/project/brevix";
import { createEmptyPcbProject } from "@/project/create";
import type { PcbProject } from "@/project/types";

import { useSignatureAfterPaint } from "./useSignatureAfterPaint";

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

/** Frames run only when `paint` is called. */
function stubFrames() {
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal("cancelAnimationFrame", (id: number) => {
    frames[id - 1] = () => {};
  });
  return async function paint() {
    await act(async () => {
      for (const cb of frames.splice(0)) cb(0);
      await new Promise((r) => setTimeout(r, 0));
    });
  };
}

describe("useSignatureAfterPaint", () => {
  it("signs the first project at once, an edit after the next paint, the last edit of several, and none without a project", async () => {
    const paint = stubFrames();
    const first = createEmptyPcbProject();
    const { result, rerender } = renderHook(({ project }: { project: PcbProject | null }) => useSignatureAfterPaint(project), {
      initialProps: { project: first as PcbProject | null },
    });
    expect(result.current).toBe(projectSignature(first));

    const typed = { ...first, board: { ...first.board, thicknessMm: 1 } };
    const again = { ...first, board: { ...first.board, thicknessMm: 1.6 } };
    rerender({ project: typed });
    rerender({ project: again });
    // Until the frame paints, the last signature stands: the autosave waits, it never saves a stale one.
    expect(result.current).toBe(projectSignature(first));
    await paint();
    expect(result.current).toBe(projectSignature(again));

    rerender({ project: null });
    expect(result.current).toBeNull();
  });
});
