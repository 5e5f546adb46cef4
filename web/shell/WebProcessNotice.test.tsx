// @vitest-environment jsdom
import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

const toasts = vi.hoisted(() => ({ warning: vi.fn() }));
vi.mock("./toast", () => ({ toast: toasts }));

import { addressWithoutNotice, PAGE_RELOADED_TITLE, webProcessNotice, WebProcessNotice } from "./WebProcessNotice";

afterEach(() => {
  cleanup();
  toasts.warning.mockReset();
  window.history.replaceState(null, "", "/");
});

describe("the notice after the web process died", () => {
  it.each([
    ["?webProcessEnded=crashed", "Its web process crashed."],
    ["?webProcessEnded=memory", "Its web process ran out of memory."],
    ["?webProcessEnded=terminated", "Its web process was ended."],
    ["?webProcessEnded=__proto__", "Its web process ended."],
    ["?project=%2Fa.brevix&webProcessEnded=crashed", "Its web process crashed."],
  ])("%s says why", (search, why) => {
    expect(webProcessNotice(search)).toBe(`${why} Changes made since the last autosave may be missing.`);
  });

  it.each(["", "?project=%2Fa.brevix", "?webprocessended=crashed"])("%s says nothing", (search) => {
    expect(webProcessNotice(search)).toBeNull();
  });

  it("keeps the rest of the address", () => {
    expect(addressWithoutNotice("tobrisk://app/?project=%2Fa.brevix&webProcessEnded=crashed#x")).toBe("/?project=%2Fa.brevix#x");
    expect(addressWithoutNotice("tobrisk://app/?webProcessEnded=memory")).toBe("/");
  });

  it("is said once: the address loses it", () => {
    window.history.replaceState(null, "", "/?webProcessEnded=crashed");
    const first = render(<WebProcessNotice />);
    expect(toasts.warning).toHaveBeenCalledWith(PAGE_RELOADED_TITLE, {
      description: "Its web process crashed. Changes made since the last autosave may be missing.",
    });
    expect(window.location.search).toBe("");
    first.unmount();
    render(<WebProcessNotice />);
    expect(toasts.warning).toHaveBeenCalledTimes(1);
  });
});
