// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";

import { applyInstanceUpdates } from "@/home/editOperations";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { normalizePcbProject } from "@/project/normalize";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";
import type { PcbProject } from "@/project/types";

import { StatusBar } from "./StatusBar";

vi.mock("@/project/librarySize", () => ({ refreshLibrarySize: () => Promise.resolve() }));

beforeEach(() => useWorkspaceStore.setState(createInitialWorkspaceFields()));
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function boardOf(refDes: string[]): PcbProject {
  const p = createEmptyPcbProject();
  p.parts.A = { partNumber: "A1", packageType: "0603", thermal: createDefaultPartThermal() };
  for (const r of refDes) p.instances[r] = { refDes: r, partId: "A", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, powerDissipationW: 1 };
  return normalizePcbProject(p);
}

it("shows a new board's counts with it, and an edit's once the frame of the edit has painted", async () => {
  const frames: FrameRequestCallback[] = [];
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal("cancelAnimationFrame", () => {});
  const paint = () =>
    act(async () => {
      for (const cb of frames.splice(0)) cb(0);
      await new Promise((r) => setTimeout(r, 0));
    });
  const line = () => screen.getByText(/components/).parentElement!.textContent;

  useWorkspaceStore.setState({ pcbProject: boardOf(["R1"]) });
  render(<StatusBar />);
  expect(line()).toContain("1 components");

  // Another board: no frame needs to paint first.
  const next = boardOf(["R1", "R2"]);
  act(() => useWorkspaceStore.setState({ pcbProject: next }));
  expect(line()).toContain("2 components");
  expect(line()).toContain("Total Heat: 2.000 W");

  // An edit of the same board: the typed character's frame first.
  act(() => useWorkspaceStore.setState({ pcbProject: applyInstanceUpdates(next, ["R2"], { powerDissipationW: 3 }) }));
  expect(line()).toContain("Total Heat: 2.000 W");
  await paint();
  expect(line()).toContain("Total Heat: 4.000 W");
});
