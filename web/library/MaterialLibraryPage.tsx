"use client";
// The Material Library page: a filtered table of all materials and the add and edit dialog.
import { Tabs } from "@base-ui/react/tabs";
import { Plus, Search } from "lucide-react";
import { useRouter } from "next/navigation";
import { useCallback, useEffect, useMemo, useRef, useState, type FormEvent } from "react";

import { AppShell } from "@/shell/AppShell";

import { deleteMaterial, getMaterials, upsertMaterial } from "./native";
import {
  EMPTY_MATERIAL_FORM,
  conductivityText,
  filterMaterials,
  materialFormToInput,
  materialToForm,
  switchConductivityMode,
  type ConductivityMode,
  type MaterialForm,
} from "./pageModel";
import type { MaterialRecord } from "@/project/libraryRecords";
import { ModalDialog } from "../shell/ui/ModalDialog";
import { useMessageBox } from "../shell/ui/MessageBox";
import { Button, FormField, RowActions, TextInput } from "../shell/ui/controls";

type NumberKey = "thermalConductivity" | "thermalConductivityHorizontal" | "thermalConductivityVertical" | "density" | "specificHeat" | "emissivity";

export default function MaterialLibraryPage() {
  const router = useRouter();
  const [materials, setMaterials] = useState<MaterialRecord[]>([]);
  const [search, setSearch] = useState("");
  const [dialogOpen, setDialogOpen] = useState(false);
  const [form, setForm] = useState<MaterialForm>(EMPTY_MATERIAL_FORM);
  const { messageBox, ask, tell } = useMessageBox();

  const load = useCallback(async (q: string | null) => {
    try {
      setMaterials(await getMaterials(q));
    } catch (error) {
      console.error("Failed to fetch materials", error);
    }
  }, []);

  useEffect(() => {
    void load(null);
  }, [load]);

  /** After a save or delete: the native filter with the search in force, then the client filter. */
  const reload = () => load(search.trim() === "" ? null : search.trim());
  const visible = useMemo(() => filterMaterials(materials, search), [materials, search]);

  const openNew = () => {
    setForm(EMPTY_MATERIAL_FORM);
    setDialogOpen(true);
  };
  const openEdit = (m: MaterialRecord) => {
    setForm(materialToForm(m));
    setDialogOpen(true);
  };
  const onDelete = async (m: MaterialRecord) => {
    const confirmed = await ask({ message: `Delete material ${m.name}?`, confirmLabel: "Delete", cancelLabel: "Cancel", destructive: true });
    if (!confirmed) return;
    try {
      await deleteMaterial(m.id);
      await reload();
    } catch (error) {
      console.error("Failed to delete material", error);
      void tell("Failed to delete material");
    }
  };
  const onSubmit = async (e: FormEvent) => {
    e.preventDefault();
    const checked = materialFormToInput(form);
    if (!checked.ok) {
      void tell(checked.alert, form.id === undefined ? "Add Material" : "Edit Material");
      return;
    }
    try {
      await upsertMaterial(checked.value);
      setDialogOpen(false);
      setForm(EMPTY_MATERIAL_FORM);
      await reload();
    } catch (error) {
      console.error("Failed to save material", error);
      void tell("Failed to save material");
    }
  };

  const set = (key: keyof MaterialForm, value: string) => setForm((f) => ({ ...f, [key]: value }));
  const isotropic = form.conductivityMode === "isotropic";
  const numberField = (key: NumberKey, label: string, step: string, extra: { disabled?: boolean; min?: number; max?: number } = {}) => (
    <FormField label={label} htmlFor={`material-${key}`}>
      <TextInput
        id={`material-${key}`}
        type="number"
        step={step}
        value={form[key]}
        onChange={(e) => set(key, e.target.value)}
        {...extra}
      />
    </FormField>
  );

  // The table's rows follow the materials shown only: a keystroke in the material dialog renders
  // the dialog, not every row under it.
  const rowActions = useRef({ openEdit, onDelete });
  rowActions.current = { openEdit, onDelete };
  const rows = useMemo(
    () =>
      visible.length === 0 ? (
        <tr>
          <td colSpan={7} className="px-3 py-10 text-center text-muted-foreground">
            No material found.
          </td>
        </tr>
      ) : (
        visible.map((m) => (
          <tr key={m.id} className="border-t border-neutral-500/15 hover:bg-muted/50">
            <td className="truncate px-3 py-1.5 font-semibold" title={m.name}>
              {m.name}
            </td>
            <td className="px-3 py-1.5 text-center tabular-nums">{conductivityText(m)}</td>
            <td className="px-3 py-1.5 text-center tabular-nums">{m.density}</td>
            <td className="px-3 py-1.5 text-center tabular-nums">{m.specificHeat}</td>
            <td className="px-3 py-1.5 text-center tabular-nums">{m.emissivity}</td>
            <td className="truncate px-3 py-1.5 text-muted-foreground" title={m.notes ?? undefined}>
              {m.notes ? m.notes : "-"}
            </td>
            <RowActions onEdit={() => rowActions.current.openEdit(m)} onDelete={() => void rowActions.current.onDelete(m)} />
          </tr>
        ))
      ),
    [visible],
  );
  const goHome = useCallback(() => router.push("/"), [router]);

  return (
    <AppShell menubarProps={{ onNew: goHome }} contentClassName="overflow-y-auto">
      <div className="flex h-full flex-col gap-3 p-4">
        <div className="flex items-center gap-2">
          <h1 className="mr-auto text-lg font-semibold">Material Library</h1>
          <Button variant="primary" onClick={openNew}>
            <Plus size={14} /> Add Material
          </Button>
        </div>
        <div className="flex max-w-md flex-col gap-1">
          <label htmlFor="material-search" className="text-xs font-medium text-muted-foreground">
            Search Material
          </label>
          <div className="relative">
            <Search size={14} className="pointer-events-none absolute top-1/2 left-2.5 -translate-y-1/2 text-muted-foreground" />
            <TextInput
              id="material-search"
              className="pl-8"
              placeholder="Search by name or notes"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>
        </div>
        <div className="min-h-48 flex-1 overflow-auto rounded-lg border border-neutral-500/30">
          <table className="w-full table-fixed border-collapse text-sm">
            <thead className="sticky top-0 bg-[var(--background)] text-xs text-muted-foreground shadow-[0_1px_0_rgb(115_115_115/0.3)]">
              <tr>
                <th className="w-[22%] px-3 py-2 text-left font-medium">Name</th>
                <th className="w-[10%] px-3 py-2 text-center font-medium">k</th>
                <th className="w-[10%] px-3 py-2 text-center font-medium">Density</th>
                <th className="w-[9%] px-3 py-2 text-center font-medium">Cp</th>
                <th className="w-[10%] px-3 py-2 text-center font-medium">Emissivity</th>
                <th className="px-3 py-2 text-left font-medium">Notes</th>
                <th className="w-24 px-3 py-2 text-right font-medium">Actions</th>
              </tr>
            </thead>
            <tbody>
              {rows}
            </tbody>
          </table>
        </div>
      </div>

      <ModalDialog open={dialogOpen} onOpenChange={setDialogOpen} title={form.id !== undefined ? "Edit Material" : "Add Material"}>
        <form onSubmit={(e) => void onSubmit(e)} className="grid grid-cols-2 gap-3">
          <FormField label="Name *" htmlFor="material-name" wide>
            <TextInput id="material-name" required value={form.name} onChange={(e) => set("name", e.target.value)} />
          </FormField>
          <FormField label="Conductivity Type" wide>
            <Tabs.Root
              value={form.conductivityMode}
              onValueChange={(mode) => setForm((f) => switchConductivityMode(f, mode as ConductivityMode))}
            >
              <Tabs.List className="grid grid-cols-2 rounded-md border border-neutral-500/40 p-0.5">
                {(["isotropic", "bidirectional"] as const).map((mode) => (
                  <Tabs.Tab
                    key={mode}
                    value={mode}
                    className="h-7 rounded text-sm text-muted-foreground data-[active]:bg-primary data-[active]:text-primary-foreground"
                  >
                    {mode === "isotropic" ? "Isotropic" : "Bidirectional"}
                  </Tabs.Tab>
                ))}
              </Tabs.List>
            </Tabs.Root>
          </FormField>
          {numberField("thermalConductivity", "k Isotropic (W/m.K)", "0.001", { disabled: !isotropic })}
          {numberField("thermalConductivityHorizontal", "k Horizontal (W/m.K)", "0.001", { disabled: isotropic })}
          {numberField("thermalConductivityVertical", "k Vertical (W/m.K)", "0.001", { disabled: isotropic })}
          {numberField("density", "Density (kg/m3)", "0.1")}
          {numberField("specificHeat", "Specific Heat (J/kg.K)", "0.1")}
          {numberField("emissivity", "Emissivity", "0.01", { min: 0, max: 1 })}
          <FormField label="Notes" htmlFor="material-notes" wide>
            <TextInput id="material-notes" value={form.notes} onChange={(e) => set("notes", e.target.value)} />
          </FormField>
          <div className="col-span-2 mt-2 flex justify-end gap-2">
            <Button onClick={() => setDialogOpen(false)}>Cancel</Button>
            <Button type="submit" variant="primary">
              Save
            </Button>
          </div>
        </form>
        {/* A box about the dialog's form stacks on the dialog; any other stands alone. */}
        {dialogOpen && messageBox}
      </ModalDialog>
      {!dialogOpen && messageBox}
    </AppShell>
  );
}
