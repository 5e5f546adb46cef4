// How large a chosen board file or archive may be: a file past its limit is refused before a
// byte of it is read, by the size its metadata gives.
//
// An archive is held whole by the page, copied once to the preview worker, and its members are
// inflated there up to the archive readers' 1 GiB cap: a 512 MiB archive can bring the web
// process near 2 GiB, which a desktop still gives it. Real ODB++ jobs of dense 20-layer boards
// pack to 100-200 MB, so 512 MiB leaves them more than twice their size. (A 2 GB file, read
// unchecked, took the web process to 4.4 GB before the reader could say it was no zip.)
//
// An IDF file is decoded to text (two bytes a character) and split into lines and records of
// several times its size again. A board of 10,000 placements is a 0.65 MB board file and a
// 0.2 MB library file; 128 MiB is two hundred times that, and stays well inside the process.

export const MAX_ARCHIVE_BYTES = 512 * 1024 * 1024;
export const MAX_IDF_FILE_BYTES = 128 * 1024 * 1024;

/** A chosen file larger than its kind may be; nothing of it was read. */
export class FileTooLargeError extends Error {}

function megabytes(bytes: number): string {
  return `${(bytes / (1024 * 1024)).toLocaleString("en-US", { maximumFractionDigits: 1 })} MB`;
}

/** Throws a `FileTooLargeError` naming the file, its size and the limit when `size` is past `limit`. */
export function refuseFileAboveLimit(name: string, size: number, limit: number, kind: string): void {
  if (!(size > limit)) return;
  throw new FileTooLargeError(
    `${name} is ${megabytes(size)} (${size.toLocaleString("en-US")} bytes), more than the ${megabytes(limit)} ${kind} may have; it was not read.`,
  );
}
