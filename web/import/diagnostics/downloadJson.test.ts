import { beforeEach, describe, expect, it, vi } from "vitest";

const toastError = vi.fn();
const toastSuccess = vi.fn();
vi.mock("@/shell/toast", () => ({ toast: { error: (...a: unknown[]) => toastError(...a), success: (...a: unknown[]) => toastSuccess(...a) } }));
const openFolder = vi.fn();
vi.mock("@/shell/bridge", async (original) => ({
  ...(await original<typeof import("@/shell/bridge")>()),
  getDownloadsDirectory: async () => "/home/u/Downloads",
  openFolder: (path: string) => openFolder(path),
}));

import { downloadJsonFile } from "./downloadJson";

beforeEach(() => {
  toastError.mockReset();
  toastSuccess.mockReset();
  openFolder.mockReset();
});

type Action = { label: string; onClick: () => void };

describe("JSON downloads", () => {
  it.each([
    ["a folder", async () => "/d", { description: "r.json download started. Path: /d", action: expect.objectContaining({ label: "Open folder" }) }],
    ["an empty folder", async () => "", { description: "r.json download started." }],
    ["a failed folder request", async () => Promise.reject(new Error("x")), { description: "r.json download started." }],
  ])("hands the document over and shows the download toast with %s", async (_name, downloadsFolder, toast) => {
    const saved: [string, Blob][] = [];
    const opened: string[] = [];
    await downloadJsonFile({ a: [1] }, "r.json", "JSON export complete", { save: (b, n) => saved.push([n, b]), downloadsFolder, openFolder: (p) => opened.push(p) });
    expect(saved.map(([n]) => n)).toEqual(["r.json"]);
    expect(saved[0][1].type).toBe("application/json");
    expect(await saved[0][1].text()).toBe('{\n  "a": [\n    1\n  ]\n}');
    expect(toastSuccess).toHaveBeenCalledWith("JSON export complete", toast);
    (toastSuccess.mock.calls[0][1] as { action?: Action }).action?.onClick();
    expect(opened).toEqual("action" in toast ? ["/d"] : []);
  });

  it("names the host's Downloads folder and reports a folder that does not open", async () => {
    openFolder.mockRejectedValueOnce(new Error("No file manager"));
    await downloadJsonFile({}, "r.json", "JSON export complete", { save: () => {} });
    const { description, action } = toastSuccess.mock.calls[0][1] as { description: string; action: Action };
    expect(description).toBe("r.json download started. Path: /home/u/Downloads");
    action.onClick();
    await vi.waitFor(() => expect(toastError).toHaveBeenCalledWith("Open folder failed", { description: "No file manager" }));
    expect(openFolder).toHaveBeenCalledWith("/home/u/Downloads");
  });
});
