// The update check's records and its one command.
import { invokeNative } from "@/shell/bridge";

/** The reply of a successful check; every key is always present. */
export interface UpdateCheckResult {
  currentVersion: string;
  latestVersion: string;
  updateAvailable: boolean;
  upgradeRequired: boolean;
  channel: string;
  notes: string;
  publishedAt: string | null;
  downloadUrl: string | null;
  filename: string | null;
  sha256: string | null;
  size: number | null;
  minSupportedVersion: string | null;
}

export type ServiceErrorCode = "NETWORK_ERROR" | "RELEASE_NOT_FOUND" | "INVALID_RESPONSE" | "SIGNATURE_INVALID";

/** The coded failure the check rejects with. */
export interface ServiceError {
  code: ServiceErrorCode;
  message: string;
}

/**
 * Asks the native side for the latest release of `channel` ("stable" when absent). The running
 * version is the native side's own; only the channel is sent.
 */
export async function checkLatestRelease(channel?: string | null): Promise<UpdateCheckResult> {
  return invokeNative<UpdateCheckResult>("update_check_latest", { channel: channel ?? null });
}
