// @vitest-environment jsdom
import { act } from "react";
import { hydrateRoot } from "react-dom/client";
import { renderToString } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";

import { useIsDesktop } from "./bridge";

function Probe({ seen }: { seen: boolean[] }) {
  const desktop = useIsDesktop();
  seen.push(desktop);
  return <span>{desktop ? "desktop" : "browser"}</span>;
}

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("useIsDesktop", () => {
  afterEach(() => {
    delete window.__TOBRISK_IPC__;
    document.body.innerHTML = "";
  });

  it("is false in the prebuilt HTML and at hydration, then the host's answer", async () => {
    window.__TOBRISK_IPC__ = { invoke: vi.fn() };
    const built = renderToString(<Probe seen={[]} />);
    expect(built).toContain("browser");

    const container = document.createElement("div");
    container.innerHTML = built;
    document.body.appendChild(container);
    const seen: boolean[] = [];
    const recoverable = vi.fn();
    await act(async () => {
      hydrateRoot(container, <Probe seen={seen} />, { onRecoverableError: recoverable });
    });
    expect(seen[0]).toBe(false);
    expect(seen.at(-1)).toBe(true);
    expect(container.textContent).toBe("desktop");
    expect(recoverable).not.toHaveBeenCalled();
  });

  it("stays false in a plain browser", async () => {
    const container = document.createElement("div");
    container.innerHTML = renderToString(<Probe seen={[]} />);
    const seen: boolean[] = [];
    await act(async () => {
      hydrateRoot(container, <Probe seen={seen} />);
    });
    expect(seen.every((v) => v === false)).toBe(true);
    expect(container.textContent).toBe("browser");
  });
});
