import { describe, expect, it } from "vitest";

import { APP_VERSION, EDITION, FENWOLD_CONFIG } from "./edition";

describe("the text record", () => {
  it("is one object under both names", () => {
    expect(FENWOLD_CONFIG).toBe(EDITION);
    for (const key of Object.keys(EDITION) as (keyof typeof EDITION)[]) expect(FENWOLD_CONFIG[key]).toBe(EDITION[key]);
  });

  it("holds the product's identity", () => {
    expect(EDITION).toMatchObject({ productName: "Tobrisk", companyName: "Fenwold", locale: "zh-CN", htmlLang: "zh-CN" });
    expect(EDITION.websiteUrl).toMatch(/^https:\/\/[^/]+/);
    expect(APP_VERSION).toBe("1.1.0");
  });

  it("keeps its keyed texts in order", () => {
    expect(Object.keys(EDITION.copy)).toEqual([
      "helpMenu", "userGuide", "checkUpdates", "about", "aboutBody", "version", "visitWebsite", "close",
      "updateTitle", "updateCurrent", "updateChecking", "updateLatest", "updateAvailable", "updateRequired",
      "updatePublished", "updatePackage", "updateRecheck", "updateDownload", "updateDesktopOnly",
      "updateOpenFailed", "updateToastTitle", "updateToastBody", "updateToastAction", "helpSectionsTitle",
      "helpGuide", "helpExports", "helpParts", "helpMaterials", "helpSettings", "shortcutAction",
      "shortcutKey", "metaDescription",
    ]);
  });

  // Full-width comma U+FF0C, colon U+FF1A, ideographic full stop U+3002 and the ellipsis U+2026
  // are written as escapes here so a look-alike ASCII character cannot slip through.
  it.each([
    ["helpMenu", "Help"],
    ["userGuide", "用户指南"],
    ["checkUpdates", "检查更新"],
    ["about", "关于"],
    ["aboutBody", "Tobrisk 由Fenwold出品\uff0c将 PCB 设计数据转换为可直接用于热仿真的干净模型文件\u3002"],
    ["version", "版本"],
    ["visitWebsite", "访问Fenwold官网"],
    ["close", "关闭"],
    ["updateTitle", "检查更新"],
    ["updateChecking", "正在检查更新\u2026"],
    ["updateAvailable", "发现新版本"],
    ["updateRequired", "建议尽快升级"],
    ["updatePackage", "安装包\uff1a"],
    ["updateRecheck", "重新检查"],
    ["updateDownload", "前往下载"],
    ["updateDesktopOnly", "检查更新仅在 Tobrisk 桌面版中可用\u3002"],
    ["updateToastBody", "点击查看更新内容并下载\u3002"],
    ["updateToastAction", "查看"],
    ["helpSectionsTitle", "章节"],
    ["helpGuide", "使用指南"],
    ["helpExports", "导出"],
    ["helpParts", "器件库"],
    ["helpMaterials", "材料库"],
    ["helpSettings", "设置与数据"],
    ["shortcutAction", "操作"],
    ["shortcutKey", "快捷键"],
    ["metaDescription", "Tobrisk 由Fenwold出品\uff0c将 IDF/ODB++ PCB 数据转换为可直接用于热仿真的干净模型文件\u3002"],
  ] as const)("%s reads exactly", (key, text) => {
    expect(EDITION.copy[key]).toBe(text);
  });

  it.each([
    ["updateCurrent", "1.1.0", "当前版本 v1.1.0"],
    ["updateLatest", "1.2.0", "已是最新版本 v1.2.0"],
    ["updatePublished", "2026/12/15", "发布于 2026/12/15"],
    ["updateToastTitle", "1.1.0", "Tobrisk 有新版本 v1.1.0"],
    ["updateOpenFailed", "", "打开下载链接失败\uff1a"],
    ["updateOpenFailed", "Path is empty", "打开下载链接失败\uff1aPath is empty"],
    ["updateCurrent", 2, "当前版本 v2"],
  ] as const)("%s of %j puts the value in unchanged", (key, value, text) => {
    expect((EDITION.copy[key] as (v: unknown) => string)(value)).toBe(text);
  });
});
