// The update dialog's rules, kept apart from React: the check's outcome, its texts and formats.
import { isDesktopHost } from "@/shell/bridge";
import { EDITION } from "@/shell/edition";

import { checkFailureOf, checkLatestRelease, type ServiceError, type ServiceErrorCode, type UpdateCheckResult } from "./native";

export type UpdateCheckState =
  | { phase: "idle" }
  | { phase: "checking" }
  | { phase: "done"; info: UpdateCheckResult }
  | { phase: "failed"; message: string };

const SERVICE_ERROR_TEXTS: Readonly<Record<ServiceErrorCode, string>> = {
  NETWORK_ERROR: "无法连接更新服务，请检查网络、代理和防火墙设置后重试。",
  SIGNATURE_INVALID: "签名校验失败，已拒绝该响应。可能是网络被劫持或使用了不受信任的代理，请更换网络环境后重试。",
  INVALID_RESPONSE: "服务器返回了无法识别的数据，请稍后重试。",
  RELEASE_NOT_FOUND: "暂无可用的更新版本。",
};

const FALLBACK_TEXT = "操作失败，请稍后重试。";

/** The text shown for a rejection: a known code's fixed text, else its message, else a fallback. */
export function serviceErrorMessage(rejection: unknown): string {
  const error = checkFailureOf(rejection);
  if (error !== null && typeof error === "object" && ("code" in error || "message" in error)) {
    // The check rejects with a ServiceError; anything else that reaches here is read as far as it goes.
    const { code, message } = error as Partial<Record<keyof ServiceError, unknown>>;
    if (typeof code === "string" && code !== "" && Object.hasOwn(SERVICE_ERROR_TEXTS, code)) {
      return SERVICE_ERROR_TEXTS[code as ServiceErrorCode];
    }
    if (typeof message === "string" && message.trim() !== "") return message.trim();
  }
  if (typeof error === "string" && error.trim() !== "") return error.trim();
  if (error instanceof Error && error.message !== "") return error.message;
  return FALLBACK_TEXT;
}

/** One check as the dialog shows it; outside the desktop host nothing is called. */
export async function runUpdateCheck(): Promise<UpdateCheckState> {
  if (!isDesktopHost()) return { phase: "failed", message: EDITION.copy.updateDesktopOnly };
  try {
    return { phase: "done", info: await checkLatestRelease() };
  } catch (error) {
    return { phase: "failed", message: serviceErrorMessage(error) };
  }
}

/** "15.0 MB" for 15,728,640 bytes; empty for a missing, zero or negative size. */
export function formatPackageSize(size: number | null | undefined): string {
  if (typeof size !== "number" || !Number.isFinite(size) || size <= 0) return "";
  return `${(size / 1_048_576).toFixed(1)} MB`;
}

/** The local calendar date of a date text in the product's locale; other texts unchanged. */
export function formatPublishedDate(text: string | null | undefined): string {
  if (typeof text !== "string" || text === "") return "";
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleDateString(EDITION.locale, { year: "numeric", month: "numeric", day: "numeric" });
}

/**
 * Where Download goes: the manifest's address when it is an http:// or https:// address (the
 * manifest is signed, but a link handed to the system's launcher must never be a file or a
 * program), else the product's page.
 */
export function downloadTarget(downloadUrl: string | null | undefined): string {
  if (typeof downloadUrl === "string" && /^https?:\/\//.test(downloadUrl)) return downloadUrl;
  return EDITION.websiteUrl;
}
