// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";

import { keepKeysTypedBeforePress } from "./keysTypedBeforePress";

/** Two controlled fields, as the panel's and the dialogs' are. */
function Fields() {
  const [a, setA] = useState("VC-1");
  const [b, setB] = useState("");
  return (
    <>
      <input aria-label="Vendor Code" value={a} onChange={(e) => setA(e.target.value)} />
      <input aria-label="Description" value={b} onChange={(e) => setB(e.target.value)} />
      <div aria-label="List">row</div>
    </>
  );
}

/** An event made at `at` (ms), as the web view stamps the events it hands on. */
function stamped<E extends Event>(event: E, at: number): E {
  Object.defineProperty(event, "timeStamp", { value: at });
  return event;
}

/** Sends a key as the page receives it; answers whether its default (the typing) went ahead. */
function key(el: Element, k: string, at: number): boolean {
  const event = stamped(new KeyboardEvent("keydown", { key: k, bubbles: true, cancelable: true }), at);
  const typed = el.dispatchEvent(event);
  // jsdom types nothing itself: a key that goes ahead is typed into the focused field here.
  if (typed && el instanceof HTMLInputElement && k.length === 1) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(el, el.value + k);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }
  return typed;
}

function press(el: HTMLElement, at: number) {
  el.dispatchEvent(stamped(new MouseEvent("mousedown", { bubbles: true, cancelable: true }), at));
  // A press on something that takes no focus leaves it with the page.
  if (el instanceof HTMLInputElement) el.focus();
  else (document.activeElement as HTMLElement | null)?.blur();
}

afterEach(cleanup);

describe("keepKeysTypedBeforePress", () => {
  it.each([
    // The "0" of "VC-10" was typed before the press on Description but reached the page after it.
    { name: "a key older than the press goes back to the field it was typed in", keyAt: 90, pressOn: "Description", vendor: "VC-10", description: "" },
    { name: "a key typed after the press stays where the focus is", keyAt: 110, pressOn: "Description", vendor: "VC-1", description: "0" },
    { name: "a press elsewhere than a field takes no key", keyAt: 90, pressOn: "List", vendor: "VC-10", description: "" },
  ])("$name", ({ keyAt, pressOn, vendor, description }) => {
    const stop = keepKeysTypedBeforePress();
    render(<Fields />);
    const first = screen.getByLabelText("Vendor Code") as HTMLInputElement;
    first.focus();
    first.setSelectionRange(4, 4);
    const target = screen.getByLabelText(pressOn) as HTMLElement;
    press(target, 100);
    key(document.activeElement ?? document.body, "0", keyAt);
    expect(first.value).toBe(vendor);
    expect((screen.getByLabelText("Description") as HTMLInputElement).value).toBe(description);
    stop();
  });

  it.each([
    { name: "before the next key lands", then: "5", description: "05" },
    { name: "when no key follows", then: null, description: "0" },
  ])("moves a key typed after a press but handed on before it into the field the press focused, $name", async ({ then, description }) => {
    const stop = keepKeysTypedBeforePress();
    render(<Fields />);
    const first = screen.getByLabelText("Vendor Code") as HTMLInputElement;
    const second = screen.getByLabelText("Description") as HTMLInputElement;
    first.focus();
    key(first, "0", 110);
    expect(first.value).toBe("VC-10");
    press(second, 100);
    if (then) key(second, then, 120);
    else await new Promise((resolve) => setTimeout(resolve, 5));
    expect(first.value).toBe("VC-1");
    expect(second.value).toBe(description);
    stop();
  });

  it("moves no late key into what is not a field, nor one the field no longer ends with", async () => {
    const stop = keepKeysTypedBeforePress();
    render(<Fields />);
    const first = screen.getByLabelText("Vendor Code") as HTMLInputElement;
    const second = screen.getByLabelText("Description") as HTMLInputElement;
    first.focus();
    key(first, "0", 110);
    press(screen.getByLabelText("List") as HTMLElement, 100);
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(first.value).toBe("VC-10");

    first.focus();
    key(first, "7", 210);
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(first, "other");
    press(second, 200);
    await new Promise((resolve) => setTimeout(resolve, 5));
    expect(first.value).toBe("other");
    expect(second.value).toBe("");
    stop();
  });

  it("leaves shortcuts, a press within the same field and a field that has gone alone", () => {
    const stop = keepKeysTypedBeforePress();
    const { unmount } = render(<Fields />);
    const first = screen.getByLabelText("Vendor Code") as HTMLInputElement;
    const second = screen.getByLabelText("Description") as HTMLInputElement;
    first.focus();
    press(second, 100);
    const ctrl = stamped(new KeyboardEvent("keydown", { key: "s", ctrlKey: true, bubbles: true, cancelable: true }), 90);
    expect(second.dispatchEvent(ctrl)).toBe(true);
    press(second, 200);
    expect(key(second, "x", 150)).toBe(true);
    expect(second.value).toBe("x");
    unmount();
    expect(key(document.body, "y", 150)).toBe(true);
    stop();
  });
});
