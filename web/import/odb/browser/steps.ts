// The main step of a job that holds panels, coupons or several boards beside the board itself.

function scoreStepName(name: string): number {
  const n = name.toLowerCase();
  let s = 0;
  if (/panel|array|coupon|rail/.test(n)) s -= 200;
  if (/(^|[_-])master($|[_-])/.test(n)) s += 140;
  if (/(^|[_-])main($|[_-])/.test(n)) s += 120;
  if (/board|pcb/.test(n)) s += 60;
  if (/single|unit/.test(n)) s += 20;
  return s + Math.min(n.length, 40) / 100;
}

export function selectMainStep(stepNames: readonly string[]): string | undefined {
  const names = [...new Set(stepNames.map((s) => s.trim()).filter((s) => s !== ""))];
  if (names.length === 0) return undefined;
  if (names.length === 1) return names[0];
  const scored = names.map((name) => ({ name, score: scoreStepName(name) }));
  scored.sort((a, b) => b.score - a.score || a.name.length - b.name.length || a.name.localeCompare(b.name));
  return scored[0].name;
}

export { scoreStepName };
