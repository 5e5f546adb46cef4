import { describe, expect, it, vi } from "vitest";

import { lazyModule } from "./lazyModule";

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
});
