// @vitest-environment jsdom
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";

vi.mock("next/navigation", () => ({ usePathname: () => "/", useRouter: () => ({ push: vi.fn() }) }));
vi.mock("@/update/backgroundUpdateCheck", () => ({ scheduleBackgroundUpdateCheck: () => () => {} }));
const saved = vi.hoisted(() => [] as string[]);
vi.mock("@/shell/download", async (original) => ({
  ...(await original<typeof import("@/shell/download")>()),
  downloadBlob: (_blob: Blob, name: string) => saved.push(name),
  showDownloadToast: async () => {},
}));
vi.mock("file-saver", () => ({ saveAs: (_blob: Blob, name: string) => saved.push(name) }));

import { useWorkspaceStore } from "@/project/store";
import { AppMenubar } from "@/shell/AppMenubar";

import { buildExportTestProject } from "./testProject";

afterEach(() => {
  cleanup();
  saved.length = 0;
  useWorkspaceStore.getState().setPcbProject(null);
  useWorkspaceStore.setState({ importedFileName: null });
});

async function choose(label: string) {
  await userEvent.click(screen.getByRole("menuitem", { name: "Tool" }));
  const popup = await screen.findByRole("menu", {}, { timeout: 5000 });
  const item = within(popup).getByRole("menuitem", { name: label });
  expect(item).not.toHaveAttribute("aria-disabled", "true");
  await userEvent.click(item);
}

describe("the menu bar's built-in exports", () => {
  it.each([
    ["Export IDF", "board_cleaned_idf.zip"],
    ["Export ECXML", "board_cleaned.ecxml"],
    ["Export FloEFD EDA Bridge (Excel)", "board_floefd.xlsx"],
  ])("%s on Home without a page handler exports the store's project", async (label, fileName) => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    useWorkspaceStore.getState().setPcbProject(buildExportTestProject());
    useWorkspaceStore.setState({ importedFileName: "board.emn" });
    render(<AppMenubar />);
    await choose(label);
    await waitFor(() => expect(saved).toEqual([fileName]), { timeout: 5000 });
  });

  it("keeps Export IDF enabled without a project and only logs the missing project", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<AppMenubar />);
    await choose("Export IDF");
    await waitFor(() => expect(errors).toHaveBeenCalledWith("[error] No project data available for FloTHERM export."), { timeout: 5000 });
    expect(saved).toEqual([]);
  });
});
