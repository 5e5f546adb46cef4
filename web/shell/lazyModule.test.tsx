// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { lazyComponent, lazyModule } from "./lazyModule";

afterEach(cleanup);

describe("lazyModule", () => {
  it("loads once, however often it is asked, and answers the module at once after that", async () => {
    const importer = vi.fn(async () => ({ value: 1 }));
    const mod = lazyModule(importer);
    expect(mod.now()).toBeUndefined();
    const [a, b] = await Promise.all([mod.load(), mod.load()]);
    expect(a).toBe(b);
    expect(mod.now()).toBe(a);
    expect(await mod.load()).toBe(a);
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it("loads again after a failed load", async () => {
    const importer = vi.fn().mockRejectedValueOnce(new Error("chunk failed")).mockResolvedValueOnce({ value: 2 });
    const mod = lazyModule(importer);
    await expect(mod.load()).rejects.toThrow("chunk failed");
    expect(mod.now()).toBeUndefined();
    expect(await mod.load()).toEqual({ value: 2 });
    expect(importer).toHaveBeenCalledTimes(2);
  });

  it("shows a lazy component once its code has loaded, and in the first render after that", async () => {
    const Label = ({ text }: { text: string }) => <p>{text}</p>;
    const Lazy = lazyComponent(lazyModule(async () => Label));
    render(<Lazy text="first" />);
    expect(screen.queryByText("first")).toBeNull();
    expect(await screen.findByText("first")).toBeTruthy();
    cleanup();
    render(<Lazy text="second" />);
    expect(screen.getByText("second")).toBeTruthy();
  });
});
