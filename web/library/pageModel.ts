// Pure helpers of the two library pages: paging, form numbers, paths and the material form.
import type { MaterialInput, MaterialRecord, PartRecord, PartRecordInput } from "@/project/libraryRecords";
import { PART_FIELDS } from "@/project/partFields";

export const PAGE_SIZE_OPTIONS = [25, 50, 100] as const;

export function pageCount(total: number, size: number): number {
  return Math.max(1, Math.ceil(total / size));
}

/** Page links: all of up to 7 pages; else 1, a window of three around `page`, the last page. */
export function pageLinks(page: number, count: number): Array<number | "ellipsis"> {
  if (count <= 7) return Array.from({ length: count }, (_, i) => i + 1);
  const from = Math.max(2, page - 1);
  const to = Math.min(count - 1, page + 1);
  const links: Array<number | "ellipsis"> = [1];
  if (from > 2) links.push("ellipsis");
  for (let p = from; p <= to; p++) links.push(p);
  if (to < count - 1) links.push("ellipsis");
  links.push(count);
  return links;
}

/** "Showing first-last of total" for 1-based `page`; first is 0 for an empty list. */
export function pageRange(page: number, size: number, total: number): { first: number; last: number } {
  return { first: total === 0 ? 0 : (page - 1) * size + 1, last: Math.min(page * size, total) };
}

/** Trimmed text as a finite number, or nothing for an empty or non-numeric text. */
export function parseOptionalNumber(text: string): number | undefined {
  const t = text.trim();
  if (t === "") return undefined;
  const n = Number(t);
  return Number.isFinite(n) ? n : undefined;
}

/** The folder holding `path`, or null when it has none. */
export function parentFolderOf(path: string): string | null {
  const p = path.replace(/[/\\]+$/, "");
  const i = Math.max(p.lastIndexOf("/"), p.lastIndexOf("\\"));
  return i <= 0 ? null : p.slice(0, i);
}

/**
 * Whether a stored model path may be opened: a local absolute path only (never an address or a
 * network share), since a stored text could otherwise make the button open anything.
 */
export function isLocalAbsolutePath(path: string | null | undefined): path is string {
  if (!path) return false;
  const p = path.trim();
  if (p.startsWith("//") || p.startsWith("\\\\")) return false;
  return p.startsWith("/") || /^[A-Za-z]:[\\/]/.test(p);
}

/** The last component of a path with slashes, backslashes or both. */
export function fileNameOf(path: string): string {
  const i = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  return i >= 0 ? path.slice(i + 1) : path;
}

/** The part form: a copy of a stored record, or an empty one. Numbers are numbers or absent. */
export type PartForm = Partial<Omit<PartRecord, "partNumber">> & { partNumber?: string };

/** Every text but the part number, which is sent trimmed even when empty. */
const TRIMMED_TEXT_FIELDS = PART_FIELDS.filter((f) => f.kind === "text" && !("required" in f)).map((f) => f.library);

/** The upsert sent for a saved form: trimmed number and texts, empty texts left out. */
export function partFormToInput(form: PartForm): PartRecordInput {
  const input: Record<string, unknown> = { ...form, partNumber: (form.partNumber ?? "").trim() };
  for (const key of TRIMMED_TEXT_FIELDS) {
    const value = form[key];
    const text = typeof value === "string" ? value.trim() : "";
    if (text === "") delete input[key];
    else input[key] = text;
  }
  return input as unknown as PartRecordInput;
}

export type ConductivityMode = "isotropic" | "bidirectional";

export interface MaterialForm {
  id?: number;
  conductivityMode: ConductivityMode;
  name: string;
  thermalConductivity: string;
  thermalConductivityHorizontal: string;
  thermalConductivityVertical: string;
  density: string;
  specificHeat: string;
  emissivity: string;
  notes: string;
}

export const EMPTY_MATERIAL_FORM: MaterialForm = {
  conductivityMode: "isotropic",
  name: "",
  thermalConductivity: "",
  thermalConductivityHorizontal: "",
  thermalConductivityVertical: "",
  density: "",
  specificHeat: "",
  emissivity: "",
  notes: "",
};

export function directionalConductivity(m: MaterialRecord): { k: number; kh: number; kv: number } {
  const k = m.thermalConductivity;
  return { k, kh: m.thermalConductivityHorizontal ?? k, kv: m.thermalConductivityVertical ?? k };
}

/** The "k" cell: k alone when both directions equal it, else "horizontal/vertical". */
export function conductivityText(m: MaterialRecord): string {
  const { k, kh, kv } = directionalConductivity(m);
  return kh === k && kv === k ? String(k) : `${kh}/${kv}`;
}

export function materialToForm(m: MaterialRecord): MaterialForm {
  const { k, kh, kv } = directionalConductivity(m);
  return {
    id: m.id,
    conductivityMode: kh === k && kv === k ? "isotropic" : "bidirectional",
    name: m.name,
    thermalConductivity: String(k),
    thermalConductivityHorizontal: String(kh),
    thermalConductivityVertical: String(kv),
    density: String(m.density),
    specificHeat: String(m.specificHeat),
    emissivity: String(m.emissivity),
    notes: m.notes ?? "",
  };
}

export function switchConductivityMode(form: MaterialForm, mode: ConductivityMode): MaterialForm {
  if (mode === form.conductivityMode) return form;
  const k = form.thermalConductivity;
  if (mode === "isotropic") {
    return { ...form, conductivityMode: mode, thermalConductivityHorizontal: k, thermalConductivityVertical: k };
  }
  return {
    ...form,
    conductivityMode: mode,
    thermalConductivityHorizontal: form.thermalConductivityHorizontal || k,
    thermalConductivityVertical: form.thermalConductivityVertical || k,
  };
}

function givenNumber(text: string): number | undefined {
  const t = text.trim();
  if (t === "") return undefined;
  const n = Number(t);
  return Number.isFinite(n) ? n : undefined;
}

/** A blank text sends 0. */
function numberOrZero(text: string): number {
  const t = text.trim();
  return t === "" ? 0 : Number(t);
}

/** The material to save, or the alert that stops the save. */
export function materialFormToInput(form: MaterialForm): { ok: true; value: MaterialInput } | { ok: false; alert: string } {
  const name = form.name.trim();
  if (name === "") return { ok: false, alert: "Material name is required" };
  const k = givenNumber(form.thermalConductivity);
  const kh = givenNumber(form.thermalConductivityHorizontal);
  const kv = givenNumber(form.thermalConductivityVertical);
  let values: { k: number; kh: number; kv: number };
  if (form.conductivityMode === "isotropic") {
    if (k === undefined) return { ok: false, alert: "k Isotropic is required" };
    values = { k, kh: k, kv: k };
  } else {
    if (kh === undefined || kv === undefined) return { ok: false, alert: "k Horizontal and k Vertical are required" };
    values = { k: k ?? kh, kh, kv };
  }
  return {
    ok: true,
    value: {
      id: form.id,
      name,
      thermalConductivity: values.k,
      thermalConductivityHorizontal: values.kh,
      thermalConductivityVertical: values.kv,
      density: numberOrZero(form.density),
      specificHeat: numberOrZero(form.specificHeat),
      emissivity: numberOrZero(form.emissivity),
      notes: form.notes.trim(),
    },
  };
}

/** The client filter of the material table: trimmed, lower-cased, on name or notes. */
export function filterMaterials(list: MaterialRecord[], search: string): MaterialRecord[] {
  const q = search.trim().toLowerCase();
  if (q === "") return list;
  return list.filter((m) => m.name.toLowerCase().includes(q) || (m.notes ?? "").toLowerCase().includes(q));
}
