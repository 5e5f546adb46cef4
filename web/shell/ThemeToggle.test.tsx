// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { ThemeProvider } from "./ThemeProvider";
import { THEME_SETTINGS } from "./themeSettings";
import { ThemeToggle } from "./ThemeToggle";

function renderToggle() {
  return render(
    <ThemeProvider {...THEME_SETTINGS}>
      <ThemeToggle />
    </ThemeProvider>,
  );
}

const root = () => document.documentElement;

beforeAll(() => {
  // jsdom has no media queries; the theme library asks for the system scheme all the same.
  window.matchMedia ??= ((query: string) => ({
    matches: false, media: query, onchange: null,
    addListener() {}, removeListener() {}, addEventListener() {}, removeEventListener() {}, dispatchEvent: () => false,
  })) as unknown as typeof window.matchMedia;
});

beforeEach(() => {
  localStorage.clear();
  root().className = "";
});
afterEach(cleanup);

describe("the theme switch", () => {
  it("starts dark with nothing stored and offers the light theme", async () => {
    renderToggle();
    expect(await screen.findByRole("button", { name: "Switch to light theme" })).toBeInTheDocument();
    expect(root()).toHaveClass("dark");
    expect(root().style.colorScheme).toBe("dark");
  });

  it("switches to light, stores the choice, and the next load starts light", async () => {
    const first = renderToggle();
    await userEvent.click(await screen.findByRole("button", { name: "Switch to light theme" }));
    expect(root()).toHaveClass("light");
    expect(root()).not.toHaveClass("dark");
    expect(localStorage.getItem("tobrisk-theme")).toBe("light");
    expect(screen.getByRole("button", { name: "Switch to dark theme" })).toBeInTheDocument();
    first.unmount();

    root().className = "";
    renderToggle();
    expect(await screen.findByRole("button", { name: "Switch to dark theme" })).toBeInTheDocument();
    expect(root()).toHaveClass("light");
    await userEvent.click(screen.getByRole("button", { name: "Switch to dark theme" }));
    expect(localStorage.getItem("tobrisk-theme")).toBe("dark");
    expect(root()).toHaveClass("dark");
  });

  it("treats an unknown stored value as not light", async () => {
    localStorage.setItem("tobrisk-theme", "sepia");
    renderToggle();
    await userEvent.click(await screen.findByRole("button", { name: "Switch to light theme" }));
    expect(localStorage.getItem("tobrisk-theme")).toBe("light");
  });

  it("follows a change of the stored key made by another document", async () => {
    renderToggle();
    await screen.findByRole("button", { name: "Switch to light theme" });
    act(() => {
      localStorage.setItem("tobrisk-theme", "light");
      window.dispatchEvent(new StorageEvent("storage", { key: "tobrisk-theme", newValue: "light" }));
    });
    expect(await screen.findByRole("button", { name: "Switch to dark theme" })).toBeInTheDocument();
  });
});
