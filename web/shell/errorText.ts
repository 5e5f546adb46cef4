/**
 * The text of a thrown value, for a log line or a notice: an Error's message, the message of an
 * error object posted between threads, else the value as text. `withName` keeps an Error's name
 * in front ("TypeError: …"), as `String` writes it; a command's failure (a `HostError`) still
 * reads as the host's own text.
 */
export function errorText(e: unknown, { withName = false }: { withName?: boolean } = {}): string {
  if (e instanceof Error) return withName ? String(e) : e.message;
  if (typeof e === "object" && e !== null && typeof (e as { message?: unknown }).message === "string") {
    return (e as { message: string }).message;
  }
  return String(e);
}
