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
  // By id, so a frame cancelled after an earlier paint cancels nothing else.
  const frames = new Map<number, FrameRequestCallback>();
  let nextId = 0;
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => (frames.set(++nextId, cb), nextId));
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  return async function paint() {
    await act(async () => {
      const due = [...frames.values()];
      frames.clear();
      for (const cb of due) cb(0);
      await new Promise((r) => setTimeout(r, 0));
    });
  };
}

describe("useShownProject", () => {
  it("follows an edit and a new board once a frame has painted", async () => {
    const paint = stubFrames();
    const first = createEmptyPcbProject();
    const { result, rerender } = renderHook(({ project }: { project: PcbProject | null }) => useShownProject(project), {
      initialProps: { project: first as PcbProject | null },
    });
    expect(result.current).toBe(first);

    // An edit keeps the board's metadata; its frame paints before the list and views follow.
    const edited = { ...first, instances: { ...first.instances } };
    rerender({ project: edited });
    expect(result.current).toBe(first);
    await paint();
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
