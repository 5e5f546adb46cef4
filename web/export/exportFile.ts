// What every client-side writer hands to the download step.

export interface ExportFileResult {
  blob: Blob;
  filename: string;
}
