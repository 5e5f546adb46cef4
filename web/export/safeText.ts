// Text from board and project files made fit for the file formats the exports write. Names can
// hold anything a layout tool or a user typed: line breaks, control characters, lone surrogates.

/**
 * C0 and C1 controls, DEL, and the Unicode line and paragraph separators: each would end a
 * line-oriented record (IDF, ODB++) or is a control no text field should carry.
 */
const LINE_BREAKS_AND_CONTROLS = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g;

/** One line of text: line breaks and control characters become `replacement`. */
export function singleLineText(text: string, replacement = "_"): string {
  return text.replace(LINE_BREAKS_AND_CONTROLS, replacement);
}

// What a line-oriented record file keeps: tab (a field separator) and the line feed that ends
// each record. A file decoded byte for byte (a code page, not UTF-8) keeps 0x80-0x9f, which are
// printable characters there.
const RECORD_CONTROLS_UNICODE = /[\u0000-\u0008\u000b-\u001f\u007f-\u009f\u2028\u2029]/g;
const RECORD_CONTROLS_BYTES = /[\u0000-\u0008\u000b-\u001f\u007f]/g;

/**
 * A whole record file (ODB++) whose every line stays one line: control characters and line
 * breaks other than the line feed between records become "_". `bytes` when the text was
 * decoded one character per byte.
 */
export function singleLineRecordsText(text: string, bytes = false, replacement = "_"): string {
  return text.replace(bytes ? RECORD_CONTROLS_BYTES : RECORD_CONTROLS_UNICODE, replacement);
}

/**
 * Characters XML 1.0 cannot hold (C0 controls but tab, line feed and carriage return; lone
 * surrogates; U+FFFE and U+FFFF) become U+FFFD.
 */
export function xmlCharacterText(text: string): string {
  return text.replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f\ufffe\uffff]|[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, "\ufffd");
}

/**
 * A text cell that a spreadsheet would take for a formula (one starting with "=", "+", "-",
 * "@", a tab or a carriage return) with a leading "'", which makes it text.
 */
export function formulaSafeText(text: string): string {
  return /^[=+\-@\t\r]/.test(text) ? `'${text}` : text;
}
