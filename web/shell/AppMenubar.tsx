"use client";
// Placeholder: the menu bar with its four menus comes with the web shell.

export interface AppMenubarProps {
  onImport?: () => void;
  onImportOdb?: () => void;
  onOpenProject?: () => void;
  onSaveProject?: () => void;
  onSaveProjectAs?: () => void;
  onNew?: () => void;
  onRefreshFromLibrary?: () => void;
  onEditStackup?: () => void;
  onExportIdf?: () => void;
  onExportOdb?: () => void;
  onExportCleanedEcxml?: () => void;
  onExportEcxml?: () => void;
  onExportThermalPadEcxml?: () => void;
  onExportMaterialMap?: () => void;
  onExportStepSolid?: () => void;
  onExportExcel?: () => void;
  onDiagnostics?: () => void;
}

export function AppMenubar(_props: AppMenubarProps) {
  return <header className="h-9 border-b" />;
}
