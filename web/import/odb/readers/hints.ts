// Scores that pick the better of two competing part-number or package-name hints.

export function scorePartNumberHint(text: string): number {
  const t = text.trim();
  if (t === "") return -1000;
  if (/^TYPE[_-]?\d+$/i.test(t)) return -200;
  let s = Math.min(t.length, 80);
  const letter = /[a-z]/i.test(t);
  if (letter && /\d/.test(t)) s += 80;
  if (letter) s += 20;
  if (/[-_./]/.test(t)) s += 8;
  if (/^\d+$/.test(t)) s -= 5;
  return s;
}

export function scorePackageNameHint(text: string): number {
  const t = text.trim();
  if (t === "") return -1000;
  if (/^\[?unspecified\]?$/i.test(t)) return -900;
  let s = Math.min(t.length, 80);
  if (/[a-z]/i.test(t) && /\d/.test(t)) s += 20;
  if (/[_-]/.test(t)) s += 15;
  if (/^(smt|bga|qfn|qfp)[_-]/i.test(t)) s += 20;
  if (/^[A-Z0-9]+$/.test(t) && t.length <= 10) s -= 8;
  return s;
}

/** The new candidate only when the current is empty or the new one scores strictly higher. */
export function betterHint(current: string | undefined, next: string | undefined, score: (t: string) => number): string {
  const c = current ?? "";
  const n = next ?? "";
  if (c === "") return n;
  if (n === "") return c;
  return score(n) > score(c) ? n : c;
}
