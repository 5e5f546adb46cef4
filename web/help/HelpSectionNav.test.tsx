// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const nav = vi.hoisted(() => ({ pathname: "/help", push: vi.fn() }));
vi.mock("next/navigation", () => ({
  usePathname: () => nav.pathname,
  useRouter: () => ({ push: nav.push }),
}));

import { HelpSectionNav } from "./HelpSectionNav";

afterEach(() => {
  cleanup();
  nav.push.mockReset();
});

function activeLabels() {
  return screen
    .getAllByRole("button")
    .filter((b) => b.getAttribute("aria-current") === "page")
    .map((b) => b.textContent);
}

describe("HelpSectionNav", () => {
  it.each([
    ["/help", ["使用指南"]],
    ["/help/exports", ["导出"]],
    ["/help/part-library", ["器件库"]],
    ["/help/material-library", ["材料库"]],
    ["/help/settings", ["设置与数据"]],
    // The comparison is exact: neither a trailing slash nor a deeper path lights an entry.
    ["/help/", []],
    ["/help/exports/more", []],
    ["/", []],
  ])("on %s marks %j active", (pathname, expected) => {
    nav.pathname = pathname;
    render(<HelpSectionNav />);
    expect(screen.getByRole("heading", { name: "章节" })).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "使用指南",
      "导出",
      "器件库",
      "材料库",
      "设置与数据",
    ]);
    expect(activeLabels()).toEqual(expected);
  });

  it("moves with the router, also from the active entry", () => {
    nav.pathname = "/help/exports";
    render(<HelpSectionNav />);
    fireEvent.click(screen.getByRole("button", { name: "材料库" }));
    fireEvent.click(screen.getByRole("button", { name: "导出" }));
    expect(nav.push.mock.calls).toEqual([["/help/material-library"], ["/help/exports"]]);
  });
});
