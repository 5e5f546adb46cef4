"use client";
// The Home page's export entries: which menu items it enables, the two option dialogs with
// their state and material pre-selection, and the actions behind them.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";

import { errorText } from "@/shell/errorText";
import { getMaterials } from "@/library/native";
import type { MaterialRecord } from "@/project/libraryRecords";
import { useWorkspaceStore, type WorkspaceStoreState } from "@/project/store";
import { nextImportedThicknessText, padDialogThicknessText, parseDecimal, viaDialogThicknessText } from "@/project/thickness";
import { lazyDialog } from "@/shell/lazyDialog";
import type { AppMenubarProps } from "@/shell/menuModel";
import type { LogLevel } from "@/shell/menuLogger";
import { toast } from "@/shell/toast";

import { preselectExportMaterial, type ExportMaterialKind } from "./dialogs/exportMaterials";
import type { ExportSideFilter } from "./ecxml/components";
import { partsWithThermalFlag, thermalFlagNote } from "./ecxml/thermalSelection";
import { usePowerListExport, useProjectExportActions } from "./lazyExportActions";
import { isPositiveNumber } from "@/project/numbers";

const ThermalViaExportDialog = lazyDialog(() => import("./dialogs/ExportDialogs").then((m) => m.ThermalViaExportDialog));
const ThermalPadExportDialog = lazyDialog(() => import("./dialogs/ExportDialogs").then((m) => m.ThermalPadExportDialog));

export interface HomeExportsInput {
  addLog: (message: string, level: LogLevel) => void;
  /** The library's material query; a seam for tests. */
  loadMaterials?: () => Promise<MaterialRecord[]>;
}

type ExportMenuProps = Pick<
  AppMenubarProps,
  "onExportIdf" | "onExportOdb" | "onExportCleanedEcxml" | "onExportEcxml" | "onExportThermalPadEcxml" | "onExportMaterialMap" | "onExportExcel"
>;

export interface HomeExports {
  menubarProps: ExportMenuProps;
  dialogs: ReactNode;
}

// The ODB++ export re-packs the archive of the last ODB++ import, or the one the project names.
const hasOdbSourceOf = (s: WorkspaceStoreState) =>
  s.pcbProject !== null && (s.loadedOdbFile !== null || (s.pcbProject.metadata.odbSourcePath ?? "") !== "");
const boardThicknessOf = (s: WorkspaceStoreState) => s.pcbProject?.board.thicknessMm;

export function useHomeExports({ addLog, loadMaterials = () => getMaterials(null) }: HomeExportsInput): HomeExports {
  // Only what the items' enabled states and the pad dialog's default need: the actions read the
  // project when they run, so an edit of it does not render the page's menus.
  const importedFileName = useWorkspaceStore((s) => s.importedFileName);
  const hasOdbSource = useWorkspaceStore(hasOdbSourceOf);
  const boardThickness = useWorkspaceStore(boardThicknessOf);
  const { runBusy, setProgress, setUserThicknessMm } = useWorkspaceStore.getState();
  const exportActiveComponentsExcel = usePowerListExport();
  const actions = useProjectExportActions({ runBusy, setProgress, addLog });

  const [viaOpen, setViaOpen] = useState(false);
  const [viaSide, setViaSide] = useState<ExportSideFilter>("both");
  const [viaThickness, setViaThickness] = useState("");
  const [viaMaterial, setViaMaterial] = useState("");
  const [viaTicked, setViaTicked] = useState(0);
  const [padOpen, setPadOpen] = useState(false);
  const [padSide, setPadSide] = useState<ExportSideFilter>("both");
  const [padThickness, setPadThickness] = useState("1");
  const [padPcbThickness, setPadPcbThickness] = useState("");
  const [padMaterial, setPadMaterial] = useState("");
  const [timTicked, setTimTicked] = useState(0);
  const [materials, setMaterials] = useState<MaterialRecord[]>([]);
  const [materialsLoading, setMaterialsLoading] = useState(false);
  const [importedThicknessText, setImportedThicknessText] = useState("");
  const loadMaterialsRef = useRef(loadMaterials);
  loadMaterialsRef.current = loadMaterials;

  useEffect(() => {
    setImportedThicknessText((previous) => nextImportedThicknessText(previous, importedFileName, boardThickness));
  }, [importedFileName, boardThickness]);

  const loadExportMaterials = useCallback(async (kind: ExportMaterialKind) => {
    const select = kind === "via" ? setViaMaterial : setPadMaterial;
    setMaterialsLoading(true);
    select("");
    try {
      const list = await loadMaterialsRef.current();
      setMaterials(list);
      select(preselectExportMaterial(list, kind));
    } catch (error) {
      setMaterials([]);
      toast.error("Unable to load materials", { description: errorText(error) });
    } finally {
      setMaterialsLoading(false);
    }
  }, []);

  // Counted when a dialog opens: the ticks cannot change while it is open.
  const tickedParts = (flag: "via" | "tim") => {
    const current = useWorkspaceStore.getState().pcbProject;
    return current ? partsWithThermalFlag(current, flag).size : 0;
  };

  const openThermalViaDialog = () => {
    setViaTicked(tickedParts("via"));
    setViaThickness(viaDialogThicknessText(useWorkspaceStore.getState(), importedThicknessText));
    setViaOpen(true);
    void loadExportMaterials("via");
  };

  const openThermalPadDialog = () => {
    const ticked = tickedParts("tim");
    setTimTicked(ticked);
    // With parts ticked, an empty field lets each pad take its part's TIM thickness.
    setPadThickness(ticked > 0 ? "" : "1");
    setPadPcbThickness(padDialogThicknessText(useWorkspaceStore.getState().thickness, importedThicknessText));
    setPadOpen(true);
    void loadExportMaterials("pad");
  };

  const submitThermalViaExport = () => {
    const thicknessMm = parseDecimal(viaThickness);
    if (!isPositiveNumber(thicknessMm)) {
      toast.error("Invalid thickness", { description: "Please provide a positive PCB thickness in mm." });
      return;
    }
    const material = materials.find((m) => m.name === viaMaterial);
    if (!material) {
      toast.error("Material required", { description: "Select a Via material from the material library." });
      return;
    }
    setUserThicknessMm(thicknessMm);
    setViaOpen(false);
    void actions.handleExportEcxml({ sideFilter: viaSide, material, thicknessMm });
  };

  const submitThermalPadExport = () => {
    const fromParts = timTicked > 0 && padThickness.trim() === "";
    const pad = fromParts ? undefined : parseDecimal(padThickness);
    if (!fromParts && !isPositiveNumber(pad)) {
      toast.error("Invalid pad thickness", { description: "Please provide a positive thermal pad thickness in mm." });
      return;
    }
    const pcb = parseDecimal(padPcbThickness);
    if (padSide !== "bottom" && !isPositiveNumber(pcb)) {
      toast.error("Invalid PCB thickness", { description: "Top-side thermal pad export requires a positive PCB thickness in mm." });
      return;
    }
    const material = materials.find((m) => m.name === padMaterial);
    if (!material) {
      toast.error("Material required", { description: "Select a TIM material from the material library." });
      return;
    }
    setPadOpen(false);
    void actions.handleExportThermalPadEcxml({ sideFilter: padSide, material, padThicknessMm: pad, pcbThicknessMm: pcb });
  };

  const menubarProps: ExportMenuProps = {
    onExportIdf: importedFileName ? actions.handleExportIdf : undefined,
    onExportOdb: hasOdbSource
      ? async () => {
          const { pcbProject, loadedOdbFile, odbStackup } = useWorkspaceStore.getState();
          // The re-packing code loads with the first ODB++ export.
          return (await import("./odb/odbExportAction")).handleExportOdb({ project: pcbProject, loadedOdbFile, odbStackup, runBusy, setProgress, addLog });
        }
      : undefined,
    onExportCleanedEcxml: importedFileName ? actions.handleExportCleanedEcxml : undefined,
    onExportEcxml: importedFileName ? openThermalViaDialog : undefined,
    onExportThermalPadEcxml: importedFileName ? openThermalPadDialog : undefined,
    onExportMaterialMap: importedFileName ? actions.handleExportMaterialMap : undefined,
    onExportExcel: () => {
      const { pcbProject, importedFileName: fileName, emnFile } = useWorkspaceStore.getState();
      exportActiveComponentsExcel(pcbProject, fileName ?? emnFile?.name, addLog);
    },
  };

  const dialogs = (
    <>
      <ThermalViaExportDialog
        open={viaOpen}
        onOpenChange={setViaOpen}
        side={viaSide}
        onSide={setViaSide}
        thickness={viaThickness}
        onThickness={setViaThickness}
        materials={materials}
        loading={materialsLoading}
        material={viaMaterial}
        onMaterial={setViaMaterial}
        onExport={submitThermalViaExport}
        selectionNote={thermalFlagNote("via", viaTicked)}
      />
      <ThermalPadExportDialog
        open={padOpen}
        onOpenChange={setPadOpen}
        side={padSide}
        onSide={setPadSide}
        padThickness={padThickness}
        onPadThickness={setPadThickness}
        pcbThickness={padPcbThickness}
        onPcbThickness={setPadPcbThickness}
        importedThicknessText={importedThicknessText}
        materials={materials}
        loading={materialsLoading}
        material={padMaterial}
        onMaterial={setPadMaterial}
        onExport={submitThermalPadExport}
        selectionNote={thermalFlagNote("tim", timTicked)}
        padThicknessFromParts={timTicked > 0}
      />
    </>
  );
  return { menubarProps, dialogs };
}
