// File names of the client-side exports: the imported board file's name without its last
// extension plus a fixed suffix per export.
import { singleLineText } from "./safeText";

/** The name without its last extension (the last dot and everything after it). */
export function stripLastExtension(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot < 0 ? name : name.slice(0, dot);
}

/**
 * Trimmed, with double quotes, line breaks and control characters made "_" so the text can sit
 * inside one IDF quoted field or an XML name; the fallback when nothing is left.
 */
export function sanitizeIdfName(text: string | null | undefined, fallback: string): string {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? fallback : singleLineText(trimmed.replace(/"/g, "_"));
}

/**
 * Text from a board or a project file made fit for one component of a file or archive entry
 * name: no path separators, no ".." and no control characters.
 */
export function safeNamePart(text: string): string {
  return text.replace(/[\\/\u0000-\u001f]/g, "_").replace(/\.{2,}/g, "_");
}
