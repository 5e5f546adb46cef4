// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { createEmptyPcbProject } from "@/project/create";
import type { PcbProject } from "@/project/types";

import { useShownProject } from "./useShownProject";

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

describe("useShownProject", () => {
  it("follows an edit at once and a new board only after a frame has painted", async () => {
    const paint = stubFrames();
    const first = createEmptyPcbProject();
    const { result, rerender } = renderHook(({ project }: { project: PcbProject | null }) => useShownProject(project), {
      initialProps: { project: first as PcbProject | null },
    });
    expect(result.current).toBe(first);

    // An edit keeps the board's metadata.
    const edited = { ...first, instances: { ...first.instances } };
    rerender({ project: edited });
    expect(result.current).toBe(edited);

    // A new board, then an edit of it before any frame: the old board stays until the paint.
    const next = createEmptyPcbProject();
    rerender({ project: next });
    expect(result.current).toBe(edited);
    const nextEdited = { ...next, instances: { ...next.instances } };
    rerender({ project: nextEdited });
    expect(result.current).toBe(edited);
    await paint();
    expect(result.current).toBe(nextEdited);

    // A cleared workspace is a new board too.
    rerender({ project: null });
    expect(result.current).toBe(nextEdited);
    await paint();
    expect(result.current).toBeNull();
  });
});
