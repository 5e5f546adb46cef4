"use client";
// The Settings page: the library's database folder and the network proxy.
import { CircleCheck, CircleX } from "lucide-react";
import { useCallback, useEffect, useState } from "react";

import { noteLibraryChanged } from "@/library/libraryChanges";
import { AppShell } from "@/shell/AppShell";
import { errorText } from "@/shell/errorText";

import { DEFAULT_PROXY_SETTINGS, getDbSettings, setDbPath, setProxySettings, testProxySettings } from "./native";
import {
  PROXY_SCHEMES,
  applySettingsPayload,
  formScheme,
  portDigits,
  proxyRecordFromForm,
  storedPasswordLost,
  type SettingsFormValues,
} from "./settingsForm";
import type { ProxySettings } from "./types";

type TestResult = "none" | "success" | "failure";


const PASSWORD_LOST_NOTE =
  "The stored proxy password could not be read on this computer. Enter it again and save the proxy.";

const inputClass =
  "h-9 w-full rounded-md border border-neutral-500/40 bg-transparent px-3 text-sm outline-none " +
  "focus:border-neutral-500 disabled:cursor-not-allowed disabled:opacity-50";
const buttonBase =
  "inline-flex h-9 items-center justify-center gap-2 rounded-md px-4 text-sm font-medium " +
  "disabled:pointer-events-none disabled:opacity-50";
// Colours follow the page's own foreground and background, so both themes read well.
const primaryButton = `${buttonBase} bg-[var(--foreground)] text-[var(--background)] hover:opacity-90`;
const outlineButton = `${buttonBase} border border-neutral-500/40 hover:bg-neutral-500/10`;
const plainButton = `${buttonBase} hover:bg-neutral-500/10`;

export default function SettingsPage() {
  const [folderText, setFolderText] = useState("");
  const [defaultFolder, setDefaultFolder] = useState("");
  const [fileName, setFileName] = useState("tobrisk.db");
  const [proxy, setProxy] = useState<ProxySettings>({ ...DEFAULT_PROXY_SETTINGS });
  const [portText, setPortText] = useState("");
  const [loading, setLoading] = useState(true);
  const [savingFolder, setSavingFolder] = useState(false);
  const [savingProxy, setSavingProxy] = useState(false);
  const [testing, setTesting] = useState(false);
  const [folderMessage, setFolderMessage] = useState("");
  const [folderError, setFolderError] = useState("");
  const [proxyMessage, setProxyMessage] = useState("");
  const [proxyError, setProxyError] = useState("");
  const [testResult, setTestResult] = useState<TestResult>("none");
  const [passwordLost, setPasswordLost] = useState(false);

  const apply = useCallback((payload: unknown) => {
    const v: SettingsFormValues = applySettingsPayload(payload);
    setFolderText(v.folderText);
    setDefaultFolder(v.defaultFolder);
    setFileName(v.fileName);
    setProxy(v.proxy);
    setPortText(v.portText);
    setPasswordLost(storedPasswordLost(payload));
  }, []);

  const load = useCallback(async () => {
    setLoading(true);
    setFolderError("");
    setFolderMessage("");
    setProxyError("");
    setProxyMessage("");
    setTestResult("none");
    try {
      apply(await getDbSettings());
    } catch (e) {
      setFolderError(`Load failed: ${errorText(e, { withName: true })}`);
    } finally {
      setLoading(false);
    }
  }, [apply]);

  useEffect(() => {
    void load();
  }, [load]);

  const saveFolder = async (path: string | null, done: string, failed: string) => {
    setSavingFolder(true);
    setFolderError("");
    setFolderMessage("");
    try {
      const payload = await setDbPath(path);
      void noteLibraryChanged();
      apply(payload);
      setFolderMessage(payload?.message || done);
    } catch (e) {
      setFolderError(`${failed}${errorText(e, { withName: true })}`);
    } finally {
      setSavingFolder(false);
    }
  };

  const onSave = () => saveFolder(folderText === "" ? null : folderText, "Saved.", "Save failed: ");
  const onReset = () => {
    setFolderText("");
    return saveFolder(null, "Reset to default.", "Reset failed: ");
  };

  const onSaveProxy = async () => {
    setSavingProxy(true);
    setProxyError("");
    setProxyMessage("");
    setTestResult("none");
    try {
      const payload = await setProxySettings(proxyRecordFromForm(proxy, portText));
      apply(payload);
      setProxyMessage(payload?.message || "Proxy settings saved.");
    } catch (e) {
      setProxyError(`Save failed: ${errorText(e, { withName: true })}`);
    } finally {
      setSavingProxy(false);
    }
  };

  const onTestProxy = async () => {
    setTesting(true);
    setProxyError("");
    setProxyMessage("");
    setTestResult("none");
    try {
      await testProxySettings(proxyRecordFromForm(proxy, portText));
      setTestResult("success");
    } catch {
      setTestResult("failure");
    } finally {
      setTesting(false);
    }
  };

  const folderBusy = loading || savingFolder;
  const proxyBusy = loading || savingProxy || testing;
  const proxyFieldsOff = proxyBusy || !proxy.enabled;

  return (
    <AppShell menubarProps={{ onNew: () => window.location.reload() }} contentClassName="overflow-y-auto">
      <div className="mx-auto flex w-full max-w-[56rem] flex-col gap-6 p-6">
        <h1 className="text-2xl font-semibold">Settings</h1>
        <div className="rounded-lg border border-neutral-500/30">
          <section className="flex flex-col gap-3 p-6">
            <label htmlFor="dbPath" className="text-sm font-medium">
              Database folder path
            </label>
            <input
              id="dbPath"
              className={`${inputClass} max-w-[24rem]`}
              value={folderText}
              placeholder={defaultFolder || "~/.tobrisk"}
              disabled={folderBusy}
              onChange={(e) => setFolderText(e.target.value)}
            />
            <p className="text-xs text-neutral-500">
              File name is fixed to {fileName}; leave empty to use default folder: {defaultFolder || "(loading...)"}
            </p>
            <div className="flex flex-wrap gap-2">
              <button type="button" className={primaryButton} disabled={folderBusy} onClick={onSave}>
                {savingFolder ? "Saving..." : "Save"}
              </button>
              <button type="button" className={outlineButton} disabled={folderBusy} onClick={onReset}>
                Reset to Default
              </button>
              <button
                type="button"
                className={plainButton}
                disabled={loading || savingFolder || savingProxy || testing}
                onClick={() => void load()}
              >
                Refresh
              </button>
            </div>
            {folderMessage && <p className="text-sm text-green-600">{folderMessage}</p>}
            {folderError && <p className="text-sm text-red-600">{folderError}</p>}
          </section>
          <hr className="border-neutral-500/30" />
          <section className="flex flex-col gap-3 p-6">
            <span className="text-sm font-medium">Network proxy</span>
            <label className="flex items-center gap-2 text-sm">
              <input
                id="proxyEnabled"
                type="checkbox"
                checked={proxy.enabled}
                disabled={proxyBusy}
                onChange={(e) => setProxy((p) => ({ ...p, enabled: e.target.checked === true }))}
              />
              Use this proxy for the program&apos;s update requests and the connection test
            </label>
            <p className="text-xs text-neutral-500">
              Turn this on when this computer reaches the Tobrisk web site only through an HTTP or SOCKS5 proxy.
              Leave off to use the system proxy from the environment variables https_proxy, HTTPS_PROXY,
              all_proxy and no_proxy, if they are set.
            </p>
            <div className="grid max-w-[36rem] grid-cols-[7.5rem_1fr_5.5rem] gap-2 text-sm">
              <label htmlFor="proxyScheme">Protocol</label>
              <label htmlFor="proxyHost">Host</label>
              <label htmlFor="proxyPort">Port</label>
              <select
                id="proxyScheme"
                className={inputClass}
                value={formScheme(proxy.scheme)}
                disabled={proxyFieldsOff}
                onChange={(e) => setProxy((p) => ({ ...p, scheme: formScheme(e.target.value) }))}
              >
                {PROXY_SCHEMES.map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </select>
              <input
                id="proxyHost"
                className={inputClass}
                value={proxy.host}
                placeholder="127.0.0.1"
                disabled={proxyFieldsOff}
                onChange={(e) => setProxy((p) => ({ ...p, host: e.target.value }))}
              />
              <input
                id="proxyPort"
                className={inputClass}
                value={portText}
                inputMode="numeric"
                placeholder="8080"
                disabled={proxyFieldsOff}
                onChange={(e) => setPortText(portDigits(e.target.value))}
              />
            </div>
            <div className="grid max-w-[36rem] grid-cols-1 gap-2 text-sm sm:grid-cols-2">
              <div className="flex flex-col gap-1">
                <label htmlFor="proxyUsername">Username (optional)</label>
                <input
                  id="proxyUsername"
                  className={inputClass}
                  value={proxy.username}
                  autoComplete="off"
                  disabled={proxyFieldsOff}
                  onChange={(e) => setProxy((p) => ({ ...p, username: e.target.value }))}
                />
              </div>
              <div className="flex flex-col gap-1">
                <label htmlFor="proxyPassword">Password (optional)</label>
                <input
                  id="proxyPassword"
                  type="password"
                  className={inputClass}
                  value={proxy.password}
                  autoComplete="new-password"
                  disabled={proxyFieldsOff}
                  onChange={(e) => setProxy((p) => ({ ...p, password: e.target.value }))}
                />
                {passwordLost && (
                  <p className="text-xs text-red-600" data-testid="proxy-password-lost">
                    {PASSWORD_LOST_NOTE}
                  </p>
                )}
              </div>
            </div>
            <div className="flex flex-wrap items-center gap-2">
              <button type="button" className={primaryButton} disabled={proxyBusy} onClick={onSaveProxy}>
                {savingProxy ? "Saving..." : "Save Proxy"}
              </button>
              <button type="button" className={outlineButton} disabled={proxyBusy} onClick={onTestProxy}>
                {testing ? "Testing..." : "Test Connection"}
              </button>
              {testResult === "success" && (
                <span className="flex items-center gap-1 text-sm text-green-600" data-testid="proxy-test-result">
                  <CircleCheck className="size-4" aria-hidden="true" />
                  Success
                </span>
              )}
              {testResult === "failure" && (
                <span className="flex items-center gap-1 text-sm text-red-600" data-testid="proxy-test-result">
                  <CircleX className="size-4" aria-hidden="true" />
                  Failed
                </span>
              )}
            </div>
            {proxyMessage && <p className="text-sm text-green-600">{proxyMessage}</p>}
            {proxyError && <p className="text-sm text-red-600">{proxyError}</p>}
          </section>
        </div>
      </div>
    </AppShell>
  );
}
