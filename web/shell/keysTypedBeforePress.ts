// Keys typed into a field before a press elsewhere stay in that field. The desktop window's web
// view queues keys and pointer presses apart while the page is busy, so a press typed after the
// keys can reach the page first: the focus moves, and the keys still waiting ("0" of "VC-10")
// landed in the field just clicked. Each event carries the time it was made, so a key older
// than the last press is put back into the field that had the focus at that press.

type TextField = HTMLInputElement | HTMLTextAreaElement;

function isTextField(el: Element | null): el is TextField {
  if (el instanceof HTMLTextAreaElement) return !el.readOnly && !el.disabled;
  if (!(el instanceof HTMLInputElement) || el.readOnly || el.disabled) return false;
  return ["text", "search", "number", "email", "url", "tel", "password", ""].includes(el.type);
}

/** Puts `text` at the field's caret (its end where it keeps none) as typing does, through the
 *  value setter and an input event, so a controlled field hears it as a change. */
export function typeInto(field: TextField, text: string): void {
  let start = field.value.length;
  let end = start;
  try {
    start = field.selectionStart ?? start;
    end = field.selectionEnd ?? start;
  } catch {
    // A number field has no selection: the end it is.
  }
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, field.value.slice(0, start) + text + field.value.slice(end));
  try {
    field.setSelectionRange(start + text.length, start + text.length);
  } catch {
    // As above.
  }
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/** Starts watching `target` (the window); answers the function that stops it. */
export function keepKeysTypedBeforePress(target: Window = window): () => void {
  let press: { at: number; field: TextField | null } = { at: -Infinity, field: null };
  // Capture, before the press moves the focus: the field that had it.
  const onPress = (e: Event) => {
    const focused = target.document.activeElement;
    press = { at: e.timeStamp, field: isTextField(focused) ? focused : null };
  };
  const onKey = (e: KeyboardEvent) => {
    const field = press.field;
    if (!field || e.timeStamp >= press.at || e.isComposing || e.ctrlKey || e.metaKey || e.altKey) return;
    if (e.key.length !== 1 || !field.isConnected || target.document.activeElement === field || !isTextField(field)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    typeInto(field, e.key);
  };
  target.addEventListener("mousedown", onPress, true);
  target.addEventListener("keydown", onKey, true);
  return () => {
    target.removeEventListener("mousedown", onPress, true);
    target.removeEventListener("keydown", onKey, true);
  };
}
