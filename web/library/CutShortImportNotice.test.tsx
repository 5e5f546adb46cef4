// @vitest-environment jsdom
// The notice a page gives after a reload for a workbook import that was cut short.
import { render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const warning = vi.fn();
vi.mock("@/shell/toast", () => ({ toast: { warning: (...a: unknown[]) => warning(...a) } }));

import { CUT_SHORT_IMPORT_TITLE, CutShortImportNotice, forgetCutShortImportAsked, tellCutShortImport } from "./CutShortImportNotice";
import { importEnded, importStarted } from "./importRecord";

let record: unknown;
const invoke = vi.fn(async (cmd: string) => {
  if (cmd !== "db_take_cut_short_import") throw new Error(`unexpected ${cmd}`);
  const taken = record;
  record = null;
  return taken;
});

beforeEach(() => {
  forgetCutShortImportAsked();
  warning.mockClear();
  invoke.mockClear();
  Object.defineProperty(window, "__TOBRISK_IPC__", { value: { invoke }, configurable: true });
});
afterEach(() => {
  delete (window as { __TOBRISK_IPC__?: unknown }).__TOBRISK_IPC__;
});

describe("the cut-short import notice", () => {
  it("says once, after a reload, how far the import came and what to do", async () => {
    record = { file: "parts.xlsx", done: 66000, total: 200000 };
    render(<CutShortImportNotice />);
    await waitFor(() => expect(warning).toHaveBeenCalledTimes(1));
    const [title, options] = warning.mock.calls[0] as [string, { description: string; duration: number }];
    expect(title).toBe(CUT_SHORT_IMPORT_TITLE);
    expect(options.description).toBe(
      "The library import of parts.xlsx was cut short after 66,000 of 200,000 rows. The rows before that point are stored. " +
        "Import the workbook again to store the rest: parts already stored are replaced with the same values.",
    );
    expect(options.duration).toBe(Number.POSITIVE_INFINITY);
    render(<CutShortImportNotice />);
    await expect(tellCutShortImport()).resolves.toBe(false);
    expect(invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "no record", setUp: () => (record = null), asks: 1 },
    { name: "this page's own import running", setUp: () => importStarted(), asks: 0 },
    { name: "the host failing", setUp: () => invoke.mockRejectedValueOnce("database folder unreachable"), asks: 1 },
  ])("says nothing with $name", async ({ setUp, asks }) => {
    record = { file: "parts.xlsx", done: 1, total: 2 };
    setUp();
    vi.spyOn(console, "error").mockImplementation(() => {});
    await expect(tellCutShortImport()).resolves.toBe(false);
    importEnded();
    expect(invoke).toHaveBeenCalledTimes(asks);
    expect(warning).not.toHaveBeenCalled();
  });
});
