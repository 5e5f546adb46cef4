// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { downloadBlob } from "./download";

const clicked: string[] = [];

beforeEach(() => {
  URL.createObjectURL = vi.fn(() => "blob:tobrisk://app/1");
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    clicked.push(this.download);
  });
});

afterEach(() => {
  delete window.__TOBRISK_IPC__;
  clicked.length = 0;
  vi.restoreAllMocks();
});

const blob = new Blob(["x"]);

describe("downloadBlob", () => {
  it("answers the name as given where no host reports downloads", async () => {
    await expect(downloadBlob(blob, "a.zip")).resolves.toBe("a.zip");
    expect(clicked).toEqual(["a.zip"]);
  });

  it.each([
    ["the stored file's name once the desktop host has it on disk", () => Promise.resolve("/home/u/Downloads/b (1).zip"), "b (1).zip"],
    ["the host's reason when it could not store the file", () => Promise.reject("File name too long"), new Error("File name too long")],
  ])("answers %s", async (_what, outcome, expected) => {
    const awaitDownload = vi.fn(outcome);
    window.__TOBRISK_IPC__ = { invoke: vi.fn(), awaitDownload };
    const result = downloadBlob(blob, "b.zip");
    if (expected instanceof Error) await expect(result).rejects.toBe(expected.message);
    else await expect(result).resolves.toBe(expected);
    expect(awaitDownload).toHaveBeenCalledWith("blob:tobrisk://app/1");
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:tobrisk://app/1");
  });

  it("lets the test host store the file first, then hands the browser the stored name", async () => {
    const storeDownload = vi.fn(async () => "/home/u/Downloads/short_cleaned_idf.zip");
    window.__TOBRISK_IPC__ = { invoke: vi.fn(), storeDownload };
    await expect(downloadBlob(blob, "long_cleaned_idf.zip")).resolves.toBe("short_cleaned_idf.zip");
    expect(clicked).toEqual(["short_cleaned_idf.zip"]);

    storeDownload.mockRejectedValueOnce("/home/u/Downloads is not a folder");
    await expect(downloadBlob(blob, "c.zip")).rejects.toBe("/home/u/Downloads is not a folder");
    expect(clicked).toEqual(["short_cleaned_idf.zip"]);
  });
});
