// Keys typed into a field before a press elsewhere stay in that field, and keys typed after it go
// to the field it focused. The desktop window's web view queues keys and pointer presses apart
// while the page is busy, so either can reach the page first: a press typed after the keys
// moved the focus before them, and the keys still waiting ("0" of "VC-10") landed in the field
// just clicked; or keys typed after the press landed in the field it left ("0.1251" and ".5").
// Each event carries the time it was made, so a key older than the last press is put back into
// the field that had the focus at that press, and keys newer than a press that came after them
// are moved from the field they landed in to the one the press focused.

type TextField = HTMLInputElement | HTMLTextAreaElement;

/** A field that takes typed text. */
export function isTextField(el: Element | null): el is TextField {
  if (el instanceof HTMLTextAreaElement) return !el.readOnly && !el.disabled;
  if (!(el instanceof HTMLInputElement) || el.readOnly || el.disabled) return false;
  return ["text", "search", "number", "email", "url", "tel", "password", ""].includes(el.type);
}

/** A key that types one character into a field (no shortcut, no composition under way). */
export function isTypedCharacter(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "isComposing">): boolean {
  return !e.isComposing && !e.ctrlKey && !e.metaKey && !e.altKey && e.key.length === 1;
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

/** Removes `text` from the end of the field's value, as a delete would; false when it is not there. */
function takeFromEnd(field: TextField, text: string): boolean {
  if (!field.value.endsWith(text)) return false;
  const proto = field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, "value")?.set?.call(field, field.value.slice(0, field.value.length - text.length));
  field.dispatchEvent(new Event("input", { bubbles: true }));
  return true;
}

// Keys typed into a field are remembered this long, to be moved should a press made before
// them come after them.
const REMEMBERED_MS = 1000;

/** Starts watching `target` (the window); answers the function that stops it. */
export function keepKeysTypedBeforePress(target: Window = window): () => void {
  let press: { at: number; field: TextField | null } = { at: -Infinity, field: null };
  // The character keys the focused field took, in order.
  let typed: { at: number; field: TextField; key: string }[] = [];
  // Keys that came before the press they followed: moved once the press has placed the focus
  // and the caret, before any other key lands.
  let late: { from: TextField; text: string } | null = null;
  let lateTimer: ReturnType<typeof setTimeout> | undefined;

  const moveLateKeys = () => {
    clearTimeout(lateTimer);
    const move = late;
    late = null;
    const to = target.document.activeElement;
    if (!move || !isTextField(to) || to === move.from || !move.from.isConnected) return;
    if (takeFromEnd(move.from, move.text)) typeInto(to, move.text);
  };

  // Capture, before the press moves the focus: the field that had it.
  const onPress = (e: Event) => {
    moveLateKeys();
    const focused = target.document.activeElement;
    press = { at: e.timeStamp, field: isTextField(focused) ? focused : null };
    const after = typed.filter((k) => k.at > e.timeStamp && k.field === focused);
    typed = [];
    if (after.length > 0 && isTextField(focused)) {
      late = { from: focused, text: after.map((k) => k.key).join("") };
      lateTimer = setTimeout(moveLateKeys, 0);
    }
  };
  const onKey = (e: KeyboardEvent) => {
    if (late) moveLateKeys();
    const plain = isTypedCharacter(e);
    const field = press.field;
    if (!plain) return;
    if (field && e.timeStamp < press.at && field.isConnected && target.document.activeElement !== field && isTextField(field)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      typeInto(field, e.key);
      return;
    }
    const focused = target.document.activeElement;
    if (!isTextField(focused)) return;
    typed = typed.filter((k) => k.at > e.timeStamp - REMEMBERED_MS);
    typed.push({ at: e.timeStamp, field: focused, key: e.key });
  };
  target.addEventListener("mousedown", onPress, true);
  target.addEventListener("keydown", onKey, true);
  return () => {
    clearTimeout(lateTimer);
    target.removeEventListener("mousedown", onPress, true);
    target.removeEventListener("keydown", onKey, true);
  };
}
