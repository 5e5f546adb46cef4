// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { createEmptyPcbProject } from "@/project/create";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";

import { useShownProject, useShownSelection } from "./useShownProject";

beforeEach(() => useWorkspaceStore.setState(createInitialWorkspaceFields()));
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

const setProject = (project: PcbProject | null) => act(() => useWorkspaceStore.setState({ pcbProject: project }));

describe("useShownProject", () => {
  it("follows an edit and a new board once a frame has painted, without rendering the page before", async () => {
    const paint = stubFrames();
    const first = createEmptyPcbProject();
    useWorkspaceStore.setState({ pcbProject: first });
    let renders = 0;
    const { result } = renderHook(() => (renders++, useShownProject()));
    expect(result.current).toBe(first);

    // An edit keeps the board's metadata; its frame paints before the list and views follow.
    const edited = { ...first, instances: { ...first.instances } };
    const before = renders;
    setProject(edited);
    expect(renders).toBe(before);
    expect(result.current).toBe(first);
    await paint();
    expect(result.current).toBe(edited);

    // A new board, then an edit of it before any frame: the old board stays until the paint.
    const next = createEmptyPcbProject();
    setProject(next);
    expect(result.current).toBe(edited);
    const nextEdited = { ...next, instances: { ...next.instances } };
    setProject(nextEdited);
    expect(result.current).toBe(edited);
    await paint();
    expect(result.current).toBe(nextEdited);

    // A cleared workspace is a new board too.
    setProject(null);
    expect(result.current).toBe(nextEdited);
    await paint();
    expect(result.current).toBeNull();
  });

  it("follows a change made between the first render and its subscription", async () => {
    const paint = stubFrames();
    const project = createEmptyPcbProject();
    const { result } = renderHook(() => {
      const shown = useShownProject();
      if (useWorkspaceStore.getState().pcbProject === null) useWorkspaceStore.setState({ pcbProject: project });
      return shown;
    });
    expect(result.current).toBeNull();
    await paint();
    expect(result.current).toBe(project);
  });
});

describe("useShownSelection", () => {
  it("follows a new selection once its frame has painted", async () => {
    const paint = stubFrames();
    const { result } = renderHook(() => useShownSelection());
    expect(result.current).toEqual({ selectedRefDes: [], primaryRefDes: null });
    act(() => useWorkspaceStore.setState({ selectedRefDes: ["R1", "R2"], primaryRefDes: "R2" }));
    expect(result.current.primaryRefDes).toBeNull();
    await paint();
    expect(result.current).toEqual({ selectedRefDes: ["R1", "R2"], primaryRefDes: "R2" });
  });
});
