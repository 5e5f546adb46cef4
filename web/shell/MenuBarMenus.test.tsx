// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";

import type { MenuDefinition, MenuEntry } from "./menuModel";
import { MenuBarMenus } from "./MenuBarMenus";

const item = (label: string): MenuEntry => ({ kind: "item", label, rule: "always", action: { kind: "goTo", route: `/${label}` } });
const MENUS: MenuDefinition[] = [
  { title: "File", entries: [item("Home"), { kind: "separator" }, item("Locked"), item("Save")] },
  { title: "Tool", entries: [item("Option"), item("Export")] },
  { title: "Help", entries: [item("About")] },
];
// "Locked" is the one disabled item.
const ENABLED = "1101|11|1";

function setup() {
  const onChoose = vi.fn();
  render(
    <div>
      <input aria-label="outside" />
      <MenuBarMenus menus={MENUS} enabled={ENABLED} onChoose={onChoose} />
    </div>,
  );
  return { onChoose, user: userEvent.setup() };
}

const title = (name: string) => screen.getByRole("menuitem", { name });
const menu = () => screen.queryByRole("menu");
const openTitle = () => screen.queryByRole("menuitem", { expanded: true })?.textContent ?? null;

afterEach(cleanup);

describe("the menu bar's menus with the pointer", () => {
  it("opens on the press itself, below its title, and a second press closes it", () => {
    setup();
    fireEvent.pointerDown(title("File"), { button: 0 });
    expect(menu()).toBeInTheDocument();
    expect(menu()!.parentElement).toBe(title("File").parentElement); // placed from the title, not measured
    expect(title("File")).toHaveAttribute("aria-expanded", "true");
    // The click that ends the press leaves the menu open.
    fireEvent.click(title("File"));
    expect(menu()).toBeInTheDocument();
    fireEvent.pointerDown(title("File"), { button: 0 });
    fireEvent.click(title("File"));
    expect(menu()).toBeNull();
  });

  it("switches to another open menu on hover while one is open, and not while none is", async () => {
    const { user } = setup();
    await user.hover(title("Tool"));
    expect(menu()).toBeNull();
    await user.click(title("File"));
    await user.hover(title("Tool"));
    expect(openTitle()).toBe("Tool");
    expect(within(menu()!).getByRole("menuitem", { name: "Option" })).toBeInTheDocument();
  });

  it("closes on a press outside, and chooses an enabled item but not a disabled one", async () => {
    const { user, onChoose } = setup();
    await user.click(title("File"));
    await user.click(screen.getByLabelText("outside"));
    expect(menu()).toBeNull();
    await user.click(title("File"));
    const locked = within(menu()!).getByRole("menuitem", { name: "Locked" });
    expect(locked).toHaveAttribute("aria-disabled", "true");
    await userEvent.click(locked, { pointerEventsCheck: 0 });
    expect(onChoose).not.toHaveBeenCalled();
    expect(menu()).toBeInTheDocument();
    await user.click(within(menu()!).getByRole("menuitem", { name: "Save" }));
    expect(onChoose).toHaveBeenCalledWith(expect.objectContaining({ label: "Save" }));
    expect(menu()).toBeNull();
  });
});

describe("the menu bar's menus from the keyboard", () => {
  // Each case: the keys typed with the focus on "File" (closed), then the open menu's title and
  // the focused item's label (null: the menu itself, or the bar when no menu is open).
  const cases: Array<[string, string, string | null, string | null]> = [
    ["ArrowDown opens on the first item", "{ArrowDown}", "File", "Home"],
    ["ArrowUp opens on the last item", "{ArrowUp}", "File", "Save"],
    ["Enter opens on the first item", "{Enter}", "File", "Home"],
    ["Space opens on the first item", " ", "File", "Home"],
    ["arrows skip the separator and the disabled item", "{ArrowDown}{ArrowDown}", "File", "Save"],
    ["arrows wrap round", "{ArrowDown}{ArrowDown}{ArrowDown}", "File", "Home"],
    ["End and Home jump", "{ArrowDown}{End}", "File", "Save"],
    ["Right moves to the next open menu", "{ArrowDown}{ArrowRight}", "Tool", "Option"],
    ["Left wraps to the last menu", "{ArrowDown}{ArrowLeft}", "Help", "About"],
    ["Right on a closed bar moves between titles only", "{ArrowRight}", null, "Tool"],
    ["Escape closes back to the title", "{ArrowDown}{Escape}", null, "File"],
  ];
  it.each(cases)("%s", async (_name, keys, open, focused) => {
    const { user } = setup();
    title("File").focus();
    await user.keyboard(keys);
    expect(openTitle()).toBe(open);
    expect(document.activeElement?.textContent).toBe(focused);
  });

  it("chooses the focused item with Enter, and Tab closes the menu", async () => {
    const { user, onChoose } = setup();
    title("File").focus();
    await user.keyboard("{ArrowDown}{ArrowDown}{Enter}");
    expect(onChoose).toHaveBeenCalledWith(expect.objectContaining({ label: "Save" }));
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(title("File"));
    await user.keyboard("{ArrowDown}{Tab}");
    expect(menu()).toBeNull();
  });

  it("keeps one tab stop on the bar, on the title last used", async () => {
    const { user } = setup();
    expect(["File", "Tool", "Help"].map((t) => title(t).tabIndex)).toEqual([0, -1, -1]);
    title("File").focus();
    await user.keyboard("{ArrowRight}");
    expect(["File", "Tool", "Help"].map((t) => title(t).tabIndex)).toEqual([-1, 0, -1]);
  });
});
