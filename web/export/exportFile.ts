// What every client-side writer hands to the download step.

export interface ExportFileResult {
  blob: Blob;
  filename: string;
}

/** The bytes as a blob of the given media type. */
export function bytesBlob(bytes: Uint8Array, type: string): Blob {
  return new Blob([bytes as Uint8Array<ArrayBuffer>], { type });
}
