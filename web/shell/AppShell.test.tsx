// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("next/navigation", () => ({ usePathname: () => "/", useRouter: () => ({ push: vi.fn() }) }));

import { AppShell } from "./AppShell";
import { DesktopContextMenuDisabler } from "./DesktopContextMenuDisabler";

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
});

describe("the page frame", () => {
  it("stacks the menu bar, the page's main area and the status bar in one viewport-high column", () => {
    const { container } = render(
      <AppShell contentClassName="overflow-y-auto" rootClassName="extra-root">
        <p>page content</p>
      </AppShell>,
    );
    const root = container.firstElementChild!;
    expect(root).toHaveClass("h-dvh", "overflow-hidden", "flex", "flex-col", "bg-background", "extra-root");
    expect([...root.children].map((c) => c.tagName)).toEqual(["HEADER", "MAIN", "FOOTER"]);
    const main = screen.getByRole("main");
    expect(main).toHaveClass("flex-1", "min-h-0", "overflow-y-auto");
    expect(main).toHaveTextContent("page content");
  });
});

describe("the desktop context menu rule", () => {
  const rightClick = (target: Element) => {
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return event;
  };

  it("cancels only the default action inside the desktop host, on text fields too, until unmount", () => {
    window.__TOBRISK_IPC__ = { invoke: async () => null };
    const pageMenu = vi.fn();
    const { unmount } = render(
      <>
        <DesktopContextMenuDisabler />
        <input aria-label="field" onContextMenu={pageMenu} />
      </>,
    );
    expect(rightClick(screen.getByLabelText("field")).defaultPrevented).toBe(true);
    expect(pageMenu).toHaveBeenCalledTimes(1); // the page's own menu still sees the event
    unmount();
    expect(rightClick(document.body).defaultPrevented).toBe(false);
  });

  it("leaves the browser's menu alone in a plain browser", () => {
    render(<DesktopContextMenuDisabler />);
    expect(rightClick(document.body).defaultPrevented).toBe(false);
  });
});
