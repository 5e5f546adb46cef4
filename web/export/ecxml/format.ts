// Number and text forms of ECXML documents: lengths in metres with twelve fixed decimals, and
// XML-escaped names.
import { xmlCharacterText } from "../safeText";

export function mmToMeters(mm: number): number {
  return mm * 0.001;
}

/** Twelve fixed decimals; anything not finite is "0.000000000000" and -0 prints without sign. */
export function formatEcxmlNumber(value: unknown): string {
  const n = typeof value === "number" ? value : Number.NaN;
  if (!Number.isFinite(n)) return "0.000000000000";
  const text = n.toFixed(12);
  return /^-0\.0+$/.test(text) ? text.slice(1) : text;
}

/** A length in millimetres written in metres. */
export function formatEcxmlLength(mm: number): string {
  return formatEcxmlNumber(mmToMeters(mm));
}

/**
 * The five markup characters as entities, characters XML 1.0 cannot hold as U+FFFD, and a
 * carriage return as `&#13;` (a parser reads a literal one as a line feed).
 */
export function escapeXml(text: string): string {
  return xmlCharacterText(text)
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&apos;")
    .replace(/\r/g, "&#13;");
}

/** Spaces in front of a line. */
export function indent(spaces: number, text: string): string {
  return " ".repeat(spaces) + text;
}
