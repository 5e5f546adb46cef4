// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { renderToString } from "react-dom/server";
import { afterEach, describe, expect, it } from "vitest";

import { useIsDesktop } from "./bridge";

function Probe() {
  return <span data-testid="probe">{String(useIsDesktop())}</span>;
}

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
});

describe("useIsDesktop", () => {
  it("is false in the markup rendered ahead of time, even where the host is present", () => {
    window.__TOBRISK_IPC__ = { invoke: async () => null };
    expect(renderToString(<Probe />)).toContain(">false<");
  });

  it.each([
    ["inside the desktop host", true],
    ["in a plain browser", false],
  ])("after rendering in the page answers %s: %s", (_where, present) => {
    if (present) window.__TOBRISK_IPC__ = { invoke: async () => null };
    render(<Probe />);
    expect(screen.getByTestId("probe")).toHaveTextContent(String(present));
  });
});
