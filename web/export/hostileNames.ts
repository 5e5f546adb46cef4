// Names from user files that break a writer that takes them as they are: markup, escapes,
// quotes, line breaks, control characters, bidirectional marks, characters outside the basic
// plane and a very long name. Used by the export tests only.

export const HOSTILE_NAMES: readonly (readonly [label: string, text: string])[] = [
  ["markup", "<script>alert(1)</script>"],
  ["an entity", "R&amp;1"],
  ["a CDATA end", "U]]>2"],
  ["quotes", `C"3'`],
  ["backslashes", "D\\4\\"],
  ["a carriage return", "Q\r5"],
  ["a line feed", "L\n6"],
  ["CR LF", "T\r\n7"],
  ["U+0001", "X\u00018"],
  ["RTL marks", "\u202eR9\u200f"],
  ["an emoji", "J🔥10"],
  ["5,000 characters", "N".repeat(5000)],
];
