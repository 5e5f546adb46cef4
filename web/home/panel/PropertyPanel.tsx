"use client";
// "Component Properties": the primary component and its part, edited field by field. Every
// change goes to the page's operations at once; the form keeps the typed texts, so "1." stays
// visible while the project holds 1.
import { Tabs } from "@base-ui/react/tabs";
import { useEffect, useId, useState } from "react";

import { getMaterials } from "@/library/native";
import type { MaterialChoice } from "@/project/libraryRecords";
import type { ComponentInstance, PartDefinition } from "@/project/types";
import { saveThermalModel } from "@/shell/bridge";
import { lazyComponent, lazyModule, usePreloadAfterPaint } from "@/shell/lazyModule";
import { toast } from "@/shell/toast";
import type { InstanceUpdate, PartPatch, PartThermalPatch } from "@/home/editOperations";

import { InstanceTab } from "./InstanceTab";
import { MatchBadge } from "./MatchBadge";
import {
  commonPower,
  DEFAULT_TIM_MATERIAL,
  DEFAULT_TIM_THICKNESS_MM,
  DEFAULT_VIA_MATERIAL,
  EMPTY_PANEL_FORM,
  fillPanelForm,
  panelFormKey,
  partPatchOf,
  type PanelForm,
  type PanelPartKey,
} from "./panelForm";
import { readNumber, readText } from "./valueReaders";

export interface PropertyPanelProps {
  selectedInstances: readonly ComponentInstance[];
  primaryInstance: ComponentInstance | null;
  selectedPart: PartDefinition | null;
  hasMultipleParts: boolean;
  onUpdateInstances?: (refDesList: readonly string[], update: InstanceUpdate) => void;
  onUpdatePart?: (partId: string, patch: PartPatch) => void;
  onUpdatePartThermal?: (partId: string, patch: PartThermalPatch) => void;
  onUpdatePartLibrary?: (partId: string) => Promise<void>;
}

// The Part and Thermal tabs (and their material pickers) load after the page's first frame.
const partTab = lazyModule(() => import("./PartTab").then((m) => m.PartTab));
const thermalTab = lazyModule(() => import("./ThermalTab").then((m) => m.ThermalTab));
const PartTab = lazyComponent(partTab);
const ThermalTab = lazyComponent(thermalTab);

type Tab = "instance" | "part" | "thermal";
const tabClass =
  "rounded px-2.5 py-1 text-xs font-medium text-[var(--muted-foreground)] outline-none data-[active]:bg-[var(--background)] data-[active]:text-[var(--foreground)] data-[active]:shadow-sm";

export function PropertyPanel({
  selectedInstances,
  primaryInstance,
  selectedPart,
  hasMultipleParts,
  onUpdateInstances,
  onUpdatePart,
  onUpdatePartThermal,
  onUpdatePartLibrary,
}: PropertyPanelProps) {
  const idPrefix = useId();
  usePreloadAfterPaint(partTab, thermalTab);
  const [materials, setMaterials] = useState<MaterialChoice[]>([]);
  const [busy, setBusy] = useState(false);
  const [tab, setTab] = useState<Tab>("instance");
  const key = panelFormKey(primaryInstance, selectedPart, selectedInstances.length);
  const [formState, setFormState] = useState<{ key: string | null; form: PanelForm }>({ key: null, form: EMPTY_PANEL_FORM });
  // Refilled while rendering, so a new selection never shows the previous one's values.
  let form = formState.form;
  if (formState.key !== key) {
    form = fillPanelForm(selectedInstances, primaryInstance, selectedPart);
    setFormState({ key, form });
  }
  if (!primaryInstance && tab !== "instance") setTab("instance");

  useEffect(() => {
    let alive = true;
    getMaterials(null)
      .then((list) => alive && setMaterials(list.map((m) => ({ id: m.id, name: m.name }))))
      .catch((error) => console.error("Failed to load materials", error));
    return () => {
      alive = false;
    };
  }, []);

  const setField = <K extends keyof PanelForm>(field: K, value: PanelForm[K]) =>
    setFormState((s) => ({ ...s, form: { ...s.form, [field]: value } }));

  const selectedRefDes = selectedInstances.map((instance) => instance.refDes);
  const updateSelected = (update: InstanceUpdate) => {
    if (selectedRefDes.length > 0) onUpdateInstances?.(selectedRefDes, update);
  };
  const editable = selectedPart !== null && !hasMultipleParts && primaryInstance !== null;
  const partId = primaryInstance?.partId ?? "";
  const patchPart = (patch: PartPatch) => editable && onUpdatePart?.(partId, patch);
  const patchThermal = (patch: PartThermalPatch) => editable && onUpdatePartThermal?.(partId, patch);
  const tim = () => ({
    enabled: selectedPart?.thermal?.tim?.enabled ?? false,
    thicknessMm: selectedPart?.thermal?.tim?.thicknessMm ?? DEFAULT_TIM_THICKNESS_MM,
    materialName: selectedPart?.thermal?.tim?.materialName ?? DEFAULT_TIM_MATERIAL,
  });
  const via = () => ({
    enabled: selectedPart?.thermal?.via?.enabled ?? false,
    materialName: selectedPart?.thermal?.via?.materialName ?? DEFAULT_VIA_MATERIAL,
  });

  const onFieldChange = (field: PanelPartKey, text: string) => {
    setField(field, text);
    patchPart(partPatchOf(field, text));
  };

  const onUpload = async (file: File, input: HTMLInputElement) => {
    const uploadKey = key;
    try {
      const path = await saveThermalModel(file);
      // The part the file was chosen for, even if the selection has moved on since.
      if (editable) onUpdatePart?.(partId, { thermalModelPath: readText(path) ?? null });
      setFormState((s) => (s.key === uploadKey ? { ...s, form: { ...s.form, thermalModelPath: path } } : s));
    } catch (error) {
      console.error(error);
      toast.error("Failed to upload thermal model");
    } finally {
      input.value = "";
    }
  };

  const onUpdateLibrary = async () => {
    if (!editable || !onUpdatePartLibrary) return;
    const partNumber = selectedPart.partNumber;
    setBusy(true);
    try {
      await onUpdatePartLibrary(partId);
      toast.success("Library Updated", { description: `Updated part ${partNumber} in library.` });
    } catch (error) {
      console.error(error);
      toast.error("Error", { description: "Failed to update part library." });
    } finally {
      setBusy(false);
    }
  };

  const title =
    selectedInstances.length > 1
      ? `${selectedInstances.length} Components Selected`
      : `Component Properties${primaryInstance ? ` - ${primaryInstance.refDes}` : ""}`;
  const multiple = <p className="p-2 text-xs text-[var(--muted-foreground)]">Multiple parts selected</p>;

  return (
    <section aria-label="Component properties" className="flex h-full min-h-0 flex-col">
      <header className="flex shrink-0 items-center justify-between gap-2 border-b border-[var(--border)] px-3 py-1.5">
        <h2 className="truncate text-xs font-semibold">{title}</h2>
        <MatchBadge part={selectedPart} />
      </header>
      {!primaryInstance ? (
        <p className="p-4 text-center text-xs text-[var(--muted-foreground)]">Select a component to view properties</p>
      ) : (
        <Tabs.Root value={tab} onValueChange={(v) => setTab(v as Tab)} className="flex min-h-0 flex-1 flex-col">
          <Tabs.List className="m-2 flex shrink-0 gap-1 rounded-md bg-[var(--muted)] p-0.5">
            <Tabs.Tab value="instance" className={tabClass}>Instance</Tabs.Tab>
            <Tabs.Tab value="part" className={tabClass}>Part</Tabs.Tab>
            <Tabs.Tab value="thermal" className={tabClass}>Thermal</Tabs.Tab>
          </Tabs.List>
          <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-3">
            <Tabs.Panel value="instance">
              <InstanceTab
                idPrefix={idPrefix}
                form={form}
                mixedPower={commonPower(selectedInstances).mixed}
                primary={primaryInstance}
                part={selectedPart}
                onPowerChange={(text) => {
                  setField("power", text);
                  updateSelected({ powerDissipationW: readNumber(text) ?? null });
                }}
                onHeightChange={(text) => {
                  setField("ownHeight", text);
                  updateSelected({ heightMm: readNumber(text) ?? null });
                }}
                onFlagChange={(flag, value) => {
                  setField(flag, value);
                  updateSelected({ [flag]: value });
                }}
              />
            </Tabs.Panel>
            <Tabs.Panel value="part">
              {editable ? (
                <PartTab
                  idPrefix={idPrefix}
                  form={form}
                  part={selectedPart}
                  materials={materials}
                  busy={busy}
                  onFieldChange={onFieldChange}
                  onMaterialChange={(name) => {
                    setField("materialName", name ?? "");
                    patchPart({ materialName: name });
                  }}
                  onUpload={(file, input) => void onUpload(file, input)}
                  onUpdateLibrary={() => void onUpdateLibrary()}
                />
              ) : (
                multiple
              )}
            </Tabs.Panel>
            <Tabs.Panel value="thermal">
              {editable ? (
                <ThermalTab
                  idPrefix={idPrefix}
                  form={form}
                  materials={materials}
                  onTimEnabled={(enabled) => {
                    setField("timEnabled", enabled);
                    patchThermal({ tim: { ...tim(), enabled } });
                  }}
                  onTimThickness={(text) => {
                    setField("timThicknessMm", text);
                    patchThermal({ tim: { ...tim(), thicknessMm: readNumber(text) ?? DEFAULT_TIM_THICKNESS_MM } });
                  }}
                  onTimMaterial={(name) => {
                    setField("timMaterialName", name ?? "");
                    patchThermal({ tim: { ...tim(), materialName: name ?? DEFAULT_TIM_MATERIAL } });
                  }}
                  onViaEnabled={(enabled) => {
                    setField("viaEnabled", enabled);
                    patchThermal({ via: { ...via(), enabled } });
                  }}
                  onViaMaterial={(name) => {
                    setField("viaMaterialName", name ?? "");
                    patchThermal({ via: { ...via(), materialName: name ?? DEFAULT_VIA_MATERIAL } });
                  }}
                />
              ) : (
                multiple
              )}
            </Tabs.Panel>
          </div>
        </Tabs.Root>
      )}
    </section>
  );
}
