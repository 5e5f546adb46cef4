// The product's identity and the keyed texts of the shell, the help navigation and the update
// dialog. One constant, exported under two names.

const copy = {
  helpMenu: "Help",
  userGuide: "用户指南",
  checkUpdates: "检查更新",
  about: "关于",
  aboutBody: "Tobrisk 由Fenwold出品，将 PCB 设计数据转换为可直接用于热仿真的干净模型文件。",
  version: "版本",
  visitWebsite: "访问Fenwold官网",
  close: "关闭",
  updateTitle: "检查更新",
  updateCurrent: (version: unknown) => `当前版本 v${String(version)}`,
  updateChecking: "正在检查更新…",
  updateLatest: (version: unknown) => `已是最新版本 v${String(version)}`,
  updateAvailable: "发现新版本",
  updateRequired: "建议尽快升级",
  updatePublished: (date: unknown) => `发布于 ${String(date)}`,
  updatePackage: "安装包：",
  updateRecheck: "重新检查",
  updateDownload: "前往下载",
  updateDesktopOnly: "检查更新仅在 Tobrisk 桌面版中可用。",
  updateOpenFailed: (reason: unknown) => `打开下载链接失败：${String(reason)}`,
  updateToastTitle: (version: unknown) => `Tobrisk 有新版本 v${String(version)}`,
  updateToastBody: "点击查看更新内容并下载。",
  updateToastAction: "查看",
  helpSectionsTitle: "章节",
  helpGuide: "使用指南",
  helpExports: "导出",
  helpParts: "器件库",
  helpMaterials: "材料库",
  helpSettings: "设置与数据",
  shortcutAction: "操作",
  shortcutKey: "快捷键",
  metaDescription: "Tobrisk 由Fenwold出品，将 IDF/ODB++ PCB 数据转换为可直接用于热仿真的干净模型文件。",
} as const;

export const EDITION = Object.freeze({
  productName: "Tobrisk",
  companyName: "Fenwold",
  websiteUrl: "https://www.fenwold.com/tobrisk",
  locale: "zh-CN",
  htmlLang: "zh-CN",
  copy: Object.freeze(copy),
});

export const FENWOLD_CONFIG = EDITION;

/** The web application's own version; equals the native application version. */
export const APP_VERSION = "1.1.0";
