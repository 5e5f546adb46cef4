// @vitest-environment jsdom
import { cleanup, render, screen, within } from "@testing-library/react";
import type { ComponentType } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import {
  HelpExportsPage,
  HelpGuidePage,
  HelpMaterialLibraryPage,
  HelpPartLibraryPage,
  HelpSettingsPage,
} from "./HelpPages";

afterEach(() => {
  cleanup();
  delete window.__TOBRISK_IPC__;
});

function headings(container: HTMLElement, level: "h1" | "h2") {
  return Array.from(container.querySelectorAll(level), (h) => h.textContent ?? "");
}

describe("topic pages", () => {
  it.each<[string, ComponentType, string, number]>([
    ["exports", HelpExportsPage, "导出指南", 11],
    ["part library", HelpPartLibraryPage, "器件库指南", 8],
    ["material library", HelpMaterialLibraryPage, "材料库指南", 7],
    ["settings", HelpSettingsPage, "设置与数据指南", 5],
  ])("%s: one title and sections numbered 1 to the last without a gap", (_name, Page, title, count) => {
    const { container } = render(<Page />);
    expect(headings(container, "h1")).toEqual([title]);
    const numbers = headings(container, "h2").map((h) => Number(/^(\d+)\. \S/.exec(h)?.[1]));
    expect(numbers).toEqual(Array.from({ length: count }, (_, i) => i + 1));
  });

  it("keeps the placeholders of the exports page literal", () => {
    const { container } = render(<HelpExportsPage />);
    const text = container.textContent ?? "";
    for (const literal of ["<board>_cleaned_idf.zip", "<board>_floefd.xlsx", "TVIA_<refDes>", "TPAD_<refDes>"]) {
      expect(text).toContain(literal);
    }
  });

  it("lists the ten reference materials of a new library in their seeding order", () => {
    const { container } = render(<HelpMaterialLibraryPage />);
    const section = Array.from(container.querySelectorAll("section")).find((s) =>
      s.querySelector("h2")?.textContent?.endsWith("内置材料"),
    )!;
    const table = within(section).getByRole("table");
    const rows = Array.from(table.querySelectorAll("tr"), (tr) =>
      Array.from(tr.querySelectorAll("th,td"), (c) => c.textContent),
    );
    expect(rows).toEqual([
      ["名称", "k (W/m·K)", "密度 (kg/m³)", "比热 (J/kg·K)", "发射率"],
      ["Copper", "385", "8960", "385", "0.20"],
      ["Aluminum 6061", "167", "2700", "896", "0.85"],
      ["FR-4", "0.30", "1850", "1200", "0.90"],
      ["Solder (SAC305)", "58", "7400", "230", "0.15"],
      ["Silicon", "130", "2330", "700", "0.70"],
      ["Ceramic (Alumina)", "24", "3900", "880", "0.80"],
      ["TIM-3", "3", "2500", "1000", "0.95"],
      ["TIM-6", "6", "2500", "1000", "0.95"],
      ["Via-3810", "面内 38 / 法向 10", "8900", "385", "0.35"],
      ["Typical Plastic Package", "5", "2000", "395", "0.92"],
    ]);
  });
});

describe("user guide", () => {
  it("has its title, the sections in order and the three shortcut tables", () => {
    const { container } = render(<HelpGuidePage />);
    expect(headings(container, "h1")).toEqual(["Tobrisk 用户指南"]);
    expect(headings(container, "h2")).toEqual([
      "总体介绍",
      "快速入门",
      "工作区",
      "器件列表",
      "器件属性",
      "2D 视图",
      "3D 视图",
      "PCB 层叠",
      "工程",
      "库匹配",
      "故障排除",
    ]);
    const shortcutHeads = Array.from(container.querySelectorAll(".help-shortcuts thead"), (h) => h.textContent);
    expect(shortcutHeads).toEqual(["操作快捷键", "操作快捷键", "操作快捷键"]);
  });

  it("links the other help pages as plain documents and embeds the diagram", () => {
    const { container } = render(<HelpGuidePage />);
    const links = Array.from(container.querySelectorAll("a"), (a) => [a.textContent, a.getAttribute("href")]);
    expect(links).toEqual(
      expect.arrayContaining([
        ["导出帮助页", "/help/exports"],
        ["器件库", "/help/part-library"],
        ["材料库", "/help/material-library"],
        ["Fenwold", "https://www.fenwold.com/tobrisk"],
      ]),
    );
    const diagram = container.querySelector("object")!;
    expect(diagram.getAttribute("type")).toBe("image/svg+xml");
    expect(diagram.getAttribute("data")).toBe("/help/tobrisk-workflow.svg");
    expect(container.querySelector("figcaption")?.textContent).toBe("Import → Core → Exports.");
  });
});

describe("the guide's company link", () => {
  it("opens the web site through the host's launcher inside the desktop host, not by navigating", async () => {
    const invoke = vi.fn(async () => null);
    window.__TOBRISK_IPC__ = { invoke };
    render(<HelpGuidePage />);
    const link = screen.getByRole("link", { name: "Fenwold" });
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(invoke).toHaveBeenCalledWith("fs_open_path", { path: "https://www.fenwold.com/tobrisk" }));
  });

  it("is an ordinary link in a plain browser", () => {
    render(<HelpGuidePage />);
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    screen.getByRole("link", { name: "Fenwold" }).dispatchEvent(click);
    expect(click.defaultPrevented).toBe(false);
  });
});
