// The fields of a library part, listed once. Each row gives the key of the library record as it
// crosses the bridge, the key of the project's part that holds the same value, the value's kind
// and unit, the label the forms show, and the workbook column. The record types, the library's
// reply guard, the project file check, the part dialog, the property panel, the workbook and the
// library match all walk this table, so a new field is one row here (and one in the native
// record, db/library_fields.h, which a test holds this table to).

/** How the native record stores a value: text, or a number (a double). */
export type PartFieldKind = "text" | "number";

/** A form control of its own, in place of a plain text input. */
export type PartFieldControl = "material" | "modelFile";

export interface PartFieldSpec {
  /** The key of `PartRecordInput` and `PartRecord`. */
  library: string;
  /** The key of the project's `PartDefinition`; null when the project holds no such value. */
  project: string | null;
  kind: PartFieldKind;
  /** The record's key: the one required value, what matching looks a part up by, never copied. */
  required?: true;
  /** As the library's forms show it; the panel and the solver sheet write "°C" as "degC". */
  unit?: "W" | "K/W" | "°C" | "mm";
  /** The field's name on every surface; a form adds the unit in brackets. */
  label: string;
  control?: PartFieldControl;
  /** The library workbook's column: its header (the label when not given) and the header texts
   *  an import accepts for it (trimmed, lower case), tried in order. */
  workbook?: { header?: string; aliases: readonly string[] };
  /** The part dialog's field: its label when not the label and unit, the number input's step,
   *  whether a stored 0 shows as an empty field, and whether it takes the whole row. */
  dialog?: { label?: string; step?: string; zeroShowsEmpty?: boolean; wide?: boolean };
  /** The property panel's field: its form key when not the library key, its label when not the
   *  label and unit, its placeholder, and the decimals it shows a number with (shortest form
   *  when not given). */
  panel?: { key?: string; label?: string; placeholder: string; decimals?: number };
  /** The name the match record gives the value, when not the library key. */
  matchKey?: string;
  /** A match copies the library's value only when it is greater than 0. */
  matchedWhenPositive?: true;
  /** The part keeps its own value when the library answers its write-back. */
  keptOnWriteBack?: true;
}

/**
 * In the order the library's workbook, its dialog and its import rows list them. The native
 * record lists `thermalModelPath` before `materialName` (its positional JSON form, which the
 * pages never send); every other order is this one.
 */
export const PART_FIELDS = [
  {
    library: "partNumber",
    project: "partNumber",
    kind: "text",
    required: true,
    label: "Part Number",
    workbook: { aliases: ["part number", "pn", "part_number"] },
    dialog: {},
  },
  {
    library: "vendorCode",
    project: "vendorCode",
    kind: "text",
    label: "Vendor Code",
    workbook: { aliases: ["vendor code", "vendor_code"] },
    dialog: {},
    keptOnWriteBack: true,
  },
  {
    library: "description",
    project: "description",
    kind: "text",
    label: "Description",
    workbook: { aliases: ["description"] },
    dialog: { wide: true },
    panel: { placeholder: "Description" },
  },
  {
    library: "power",
    project: "defaultPowerW",
    kind: "number",
    unit: "W",
    label: "Power",
    workbook: { aliases: ["power", "default power", "power (w)", "power[w]"] },
    dialog: { label: "Default Power (W)", step: "0.01" },
    // `power` is the panel's field for the selected instances' own power.
    panel: { key: "partPower", placeholder: "Default" },
  },
  { library: "rja", project: null, kind: "number", unit: "K/W", label: "Rja" },
  {
    library: "rjb",
    project: "rjbKPerW",
    kind: "number",
    unit: "K/W",
    label: "Rjb",
    workbook: { aliases: ["rjb", "resistance j/b"] },
    dialog: { step: "0.01" },
    panel: { placeholder: "-" },
  },
  {
    library: "rjc",
    project: "rjcKPerW",
    kind: "number",
    unit: "K/W",
    label: "Rjc",
    workbook: { aliases: ["rjc", "resistance j/c"] },
    dialog: { step: "0.01" },
    panel: { placeholder: "-" },
  },
  {
    library: "tjLimit",
    project: "tjLimitC",
    kind: "number",
    unit: "°C",
    label: "Tj Limit",
    workbook: { aliases: ["tj limit", "tj_limit", "max t. junction"] },
    dialog: { step: "0.1", zeroShowsEmpty: true },
    panel: { placeholder: "-" },
  },
  {
    library: "tcLimit",
    project: "tcLimitC",
    kind: "number",
    unit: "°C",
    label: "Tc Limit",
    workbook: { aliases: ["tc limit", "tc_limit", "max t. case"] },
    dialog: { step: "0.1", zeroShowsEmpty: true },
    panel: { placeholder: "-" },
  },
  {
    library: "packageType",
    project: "packageType",
    kind: "text",
    label: "Package Type",
    workbook: { aliases: ["package type", "package_type"] },
    dialog: {},
    keptOnWriteBack: true,
  },
  {
    library: "footprint",
    project: "footprint",
    kind: "text",
    label: "Footprint",
    workbook: { aliases: ["footprint"] },
    keptOnWriteBack: true,
  },
  {
    library: "height",
    project: "heightMm",
    kind: "number",
    unit: "mm",
    label: "Height",
    workbook: { aliases: ["height"] },
    // Heights are fractional everywhere else in the library, so the field takes any decimal.
    dialog: { step: "any", zeroShowsEmpty: true },
    // The panel shows it beside the part's length (L) and width (W), under "Dimensions (mm)".
    panel: { label: "Height (H)", placeholder: "-", decimals: 3 },
    // A height of 0 or less would flatten the body: the part keeps its own.
    matchedWhenPositive: true,
  },
  {
    library: "materialName",
    project: "materialName",
    kind: "text",
    label: "Material",
    control: "material",
    workbook: { aliases: ["material", "material name", "material_name"] },
    dialog: { wide: true },
    panel: { placeholder: "Assign material" },
    matchKey: "material",
  },
  {
    library: "thermalModelPath",
    project: "thermalModelPath",
    kind: "text",
    label: "Thermal Model",
    control: "modelFile",
    workbook: { header: "Thermal Model Path", aliases: ["thermal model path", "thermal_model_path"] },
    dialog: { wide: true },
    panel: { placeholder: "Model path" },
  },
] as const satisfies readonly PartFieldSpec[];

export type PartField = (typeof PART_FIELDS)[number];
export type PartLibraryKey = PartField["library"];

/** The type of a field's value. */
export type PartFieldValue<F extends PartField> = F extends { kind: "number" } ? number : string;
type RequiredField = Extract<PartField, { required: true }>;
type OptionalField = Exclude<PartField, { required: true }>;

/** The part's values as the library record holds them: optional ones may be absent or null. */
export type LibraryPartValues = { [F in RequiredField as F["library"]]: PartFieldValue<F> } & {
  [F in OptionalField as F["library"]]?: PartFieldValue<F> | null;
};
/** The same values as a stored record answers them: every key present, null when empty. */
export type StoredPartValues = { [F in RequiredField as F["library"]]: PartFieldValue<F> } & {
  [F in OptionalField as F["library"]]: PartFieldValue<F> | null;
};
/** The values a project's part holds of these fields: optional ones absent when empty. */
export type ProjectPartValues = { [F in Extract<RequiredField, { project: string }> as F["project"]]: PartFieldValue<F> } & {
  [F in Extract<OptionalField, { project: string }> as F["project"]]?: PartFieldValue<F>;
};

/** The fields a project part shares with the library record, each with its project key. */
export type SharedPartField = Extract<PartField, { project: string }>;
export const SHARED_PART_FIELDS: readonly SharedPartField[] = PART_FIELDS.filter(
  (f): f is SharedPartField => f.project !== null,
);

/** Shows a form's unit in plain letters, as the property panel and the solver sheet write it. */
export function plainUnit(unit: string): string {
  return unit === "°C" ? "degC" : unit;
}

/** "<label> (<unit>)", or the label alone for a field without a unit. */
export function labelWithUnit(field: PartFieldSpec, plain = false): string {
  if (field.unit === undefined) return field.label;
  return `${field.label} (${plain ? plainUnit(field.unit) : field.unit})`;
}
