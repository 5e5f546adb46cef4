// The update check's records and its one command.
import { invokeNative } from "@/shell/bridge";
import { type Guard, isBoolean, isNumber, isString, nullable, recordOf } from "@/shell/guards";
import { HostError } from "@/shell/hostError";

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

export const isUpdateCheckResult: Guard<UpdateCheckResult> = recordOf({
  currentVersion: isString,
  latestVersion: isString,
  updateAvailable: isBoolean,
  upgradeRequired: isBoolean,
  channel: isString,
  notes: isString,
  publishedAt: nullable(isString),
  downloadUrl: nullable(isString),
  filename: nullable(isString),
  sha256: nullable(isString),
  size: nullable(isNumber),
  minSupportedVersion: nullable(isString),
});

/**
 * What the check was refused with: the host's `ServiceError` object (read as far as it goes, so
 * its code may be one this page does not know), else the rejection as it came.
 */
export function checkFailureOf(error: unknown): unknown {
  return error instanceof HostError ? error.failure : error;
}

/**
 * Asks the native side for the latest release of `channel` ("stable" when absent). The running
 * version is the native side's own; only the channel is sent.
 */
export async function checkLatestRelease(channel?: string | null): Promise<UpdateCheckResult> {
  return invokeNative("update_check_latest", isUpdateCheckResult, { channel: channel ?? null });
}
