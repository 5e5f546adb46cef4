// @vitest-environment jsdom
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { idfTextFile } from "./importFlow";
import { useIdfImport, type IdfImportInputs } from "./useIdfImport";

const BOARD = [
  ".HEADER",
  'BOARD_FILE 3.0 "x" 2026/01/01.00:00:00 1',
  '"board" THOU',
  ".END_HEADER",
  ".BOARD_OUTLINE MCAD",
  "62",
  "0 0 0 0",
  "0 100 0 0",
  ".END_BOARD_OUTLINE",
].join("\n");

function inputs(overrides: Partial<IdfImportInputs>): IdfImportInputs {
  const noop = () => {};
  return {
    emnFile: null,
    setThickness: noop,
    clearDiagnosticsDialogData: noop,
    addLog: noop,
    resetProjectLifecycleState: async () => {},
    ...overrides,
  };
}

afterEach(cleanup);

describe("the thickness text of the current board file", () => {
  it("is read in millimetres once the processing that stored the file has ended", async () => {
    const setThickness = vi.fn();
    const file = idfTextFile("board.emn", BOARD);
    const text = vi.spyOn(file, "text");
    const { rerender } = renderHook((p: IdfImportInputs) => useIdfImport(p), {
      initialProps: inputs({ emnFile: file, isProcessing: true, setThickness }),
    });
    await new Promise((r) => setTimeout(r, 10));
    expect(text).not.toHaveBeenCalled();
    rerender(inputs({ emnFile: file, isProcessing: false, setThickness }));
    await waitFor(() => expect(setThickness).toHaveBeenCalledWith("1.5748"));
    // The same file is not read again when processing starts and ends once more.
    rerender(inputs({ emnFile: file, isProcessing: true, setThickness }));
    rerender(inputs({ emnFile: file, isProcessing: false, setThickness }));
    await new Promise((r) => setTimeout(r, 10));
    expect(text).toHaveBeenCalledTimes(1);
    rerender(inputs({ emnFile: null, setThickness }));
    expect(setThickness).toHaveBeenLastCalledWith("");
  });

  it("drops the answer for a file that was replaced meanwhile, and reads one cut short again", async () => {
    const setThickness = vi.fn();
    let answer: (text: string) => void = () => {};
    const slow = { name: "slow.emn", text: () => new Promise<string>((r) => (answer = r)) };
    const text = vi.spyOn(slow, "text");
    const { rerender } = renderHook((p: IdfImportInputs) => useIdfImport(p), {
      initialProps: inputs({ emnFile: slow, setThickness }),
    });
    await waitFor(() => expect(text).toHaveBeenCalledTimes(1));
    // Processing starts before the read answered: the answer is dropped, and read again after.
    rerender(inputs({ emnFile: slow, isProcessing: true, setThickness }));
    answer(BOARD);
    await new Promise((r) => setTimeout(r, 10));
    expect(setThickness).not.toHaveBeenCalled();
    rerender(inputs({ emnFile: slow, isProcessing: false, setThickness }));
    await waitFor(() => expect(text).toHaveBeenCalledTimes(2));
    answer(BOARD);
    await waitFor(() => expect(setThickness).toHaveBeenCalledWith("1.5748"));
    expect(text).toHaveBeenCalledTimes(2);
  });
});
