// The Settings page's form rules, kept apart from React so they can be tested alone.
import { DEFAULT_PROXY_SETTINGS } from "./native";
import type { ProxyScheme, ProxySettings } from "./types";

/** Every scheme the proxy record accepts, in the order the page offers them. */
export const PROXY_SCHEMES: ReadonlyArray<{ value: ProxyScheme; label: string }> = [
  { value: "http", label: "HTTP" },
  { value: "https", label: "HTTPS" },
  { value: "socks5", label: "SOCKS5" },
  { value: "socks5h", label: "SOCKS5H" },
];

export interface SettingsFormValues {
  folderText: string;
  defaultFolder: string;
  fileName: string;
  proxy: ProxySettings;
  portText: string;
}

/**
 * The scheme the form shows: a stored scheme that names one the record accepts (in any case,
 * with blanks around it) keeps its kind, so saving the form never turns an HTTPS or SOCKS5H
 * proxy into another kind; anything else shows as HTTP.
 */
export function formScheme(stored: unknown): ProxyScheme {
  if (typeof stored !== "string") return "http";
  const s = stored.trim().toLowerCase();
  return PROXY_SCHEMES.some((o) => o.value === s) ? (s as ProxyScheme) : "http";
}

const textOr = (v: unknown, fallback: string): string => (typeof v === "string" ? v : fallback);

/** Copies a settings reply into the page's values. */
export function applySettingsPayload(payload: unknown): SettingsFormValues {
  const p = (payload ?? {}) as Record<string, unknown>;
  const rawProxy = (p.proxy && typeof p.proxy === "object" ? p.proxy : {}) as Record<string, unknown>;
  const port = typeof rawProxy.port === "number" && Number.isFinite(rawProxy.port) ? rawProxy.port : 0;
  const proxy: ProxySettings = {
    ...DEFAULT_PROXY_SETTINGS,
    enabled: rawProxy.enabled === true,
    scheme: formScheme(rawProxy.scheme),
    host: textOr(rawProxy.host, ""),
    port,
    username: textOr(rawProxy.username, ""),
    password: textOr(rawProxy.password, ""),
  };
  return {
    folderText: textOr(p.databasePath, ""),
    defaultFolder: textOr(p.defaultDatabasePath, ""),
    fileName: textOr(p.databaseFileName, "") || "tobrisk.db",
    proxy,
    portText: port > 0 ? String(port) : "",
  };
}

/** Whether a settings reply says the stored proxy password could not be read. */
export function storedPasswordLost(payload: unknown): boolean {
  return (payload as { proxyPasswordUnreadable?: unknown } | null)?.proxyPasswordUnreadable === true;
}

/** The record the page sends: the form with the port text read as a base-10 integer, else 0. */
export function proxyRecordFromForm(proxy: ProxySettings, portText: string): ProxySettings {
  const n = Number.parseInt(portText.trim(), 10);
  return { ...proxy, port: Number.isFinite(n) && n > 0 ? n : 0 };
}

/** The port field keeps decimal digits only. */
export function portDigits(typed: string): string {
  return typed.replace(/[^0-9]/g, "");
}
