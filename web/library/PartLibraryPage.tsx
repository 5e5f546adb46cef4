"use client";
// The Components Library page: server-side search, client-side paging, the part dialog and the
// workbook actions.
import { Download, FileDown, FileSpreadsheet, FileUp, LoaderCircle, Plus, Search, X } from "lucide-react";
import { useRouter } from "next/navigation";
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";

import { AppShell } from "@/shell/AppShell";
import { pickExcelSavePath, writeBinaryFile } from "@/shell/bridge";
import { toast } from "@/shell/toast";

import { openModelPath, showWrittenFileToast } from "./LibraryToasts";
import { useMessageBox } from "../shell/ui/MessageBox";
import { noteLibraryChanged } from "./libraryChanges";
import { deletePart, getMaterials, getParts } from "./native";
import { PartDialogSlot, type PartDialogOpener } from "./PartDialogSlot";
import { PAGE_SIZE_OPTIONS, isLocalAbsolutePath, pageCount, pageLinks, pageRange } from "./pageModel";
import type { MaterialChoice, PartRecord } from "@/project/libraryRecords";
import { Button, IconButton, RowActions, TextInput } from "../shell/ui/controls";
import { Choice } from "../shell/ui/choice";
import { buildPartLibraryWorkbook, partToExportRow } from "./workbook";
import { importProgressText, importWorkbookFile } from "./workbookImport";

const SEARCH_DELAY_MS = 300;

function show(value: string | number | null | undefined): string {
  return value === null || value === undefined ? "" : String(value);
}

async function savePartLibraryTemplate() {
  try {
    const path = await pickExcelSavePath("Library Template.xlsx");
    if (path === null) return;
    await writeBinaryFile(path, await buildPartLibraryWorkbook([]));
    showWrittenFileToast("Template downloaded", path);
  } catch (error) {
    console.error("Failed to export template", error);
    toast.error("Template export failed", { description: String(error) });
  }
}

async function exportPartLibrary() {
  try {
    const parts = await getParts(null);
    if (parts.length === 0) {
      toast.info("No parts to export");
      return;
    }
    const path = await pickExcelSavePath("Part Library.xlsx");
    if (path === null) return;
    await writeBinaryFile(path, await buildPartLibraryWorkbook(parts.map(partToExportRow)));
    showWrittenFileToast("Part library exported", path);
  } catch (error) {
    console.error("Failed to export part library", error);
    toast.error("Part library export failed", { description: String(error) });
  }
}

export default function PartLibraryPage() {
  const router = useRouter();
  const [parts, setParts] = useState<PartRecord[]>([]);
  const [search, setSearch] = useState("");
  const [pageSize, setPageSize] = useState<number>(PAGE_SIZE_OPTIONS[0]);
  const [page, setPage] = useState(1);
  // The part dialog keeps its own state: opening it renders the dialog, not this page.
  const partDialog = useRef<PartDialogOpener>({ openNew: () => {}, openEdit: () => {} });
  const [materials, setMaterials] = useState<MaterialChoice[]>([]);
  const searchRef = useRef(search);
  searchRef.current = search;
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const importInput = useRef<HTMLInputElement>(null);
  const { messageBox, ask, tell } = useMessageBox();
  const [importing, setImporting] = useState<string | null>(null);

  const fetchParts = useCallback(async (text?: string) => {
    const q = text ?? searchRef.current;
    try {
      setParts(await getParts(q === "" ? null : q));
    } catch (error) {
      console.error("Failed to fetch components", error);
    }
  }, []);

  // Every change of the search text (and the page's opening) searches 300 ms after the last one.
  useEffect(() => {
    setPage(1);
    timer.current = setTimeout(() => void fetchParts(search), SEARCH_DELAY_MS);
    return () => {
      if (timer.current) clearTimeout(timer.current);
    };
  }, [search, fetchParts]);

  useEffect(() => {
    getMaterials(null)
      .then((list) => setMaterials(list.map(({ id, name }) => ({ id, name }))))
      .catch((error: unknown) => console.error("Failed to fetch materials", error));
  }, []);

  const count = pageCount(parts.length, pageSize);
  useEffect(() => {
    if (page > count) setPage(count);
  }, [page, count]);
  const current = Math.min(page, count);
  const visible = useMemo(
    () => parts.slice((current - 1) * pageSize, current * pageSize),
    [parts, current, pageSize],
  );
  const { first, last } = pageRange(current, pageSize, parts.length);

  const onSearchKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key !== "Enter") return;
    if (timer.current) clearTimeout(timer.current);
    void fetchParts();
  };
  const clearSearch = () => {
    setSearch("");
    searchRef.current = "";
    void fetchParts("");
  };

  const openNew = useCallback(() => partDialog.current.openNew(), []);
  const openEdit = (part: PartRecord) => partDialog.current.openEdit(part);
  const onSaved = useCallback(() => void fetchParts(), [fetchParts]);
  const onDelete = async (part: PartRecord) => {
    const confirmed = await ask({
      message: `Are you sure you want to delete component ${part.partNumber}?`,
      confirmLabel: "Delete",
      cancelLabel: "Cancel",
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await deletePart(part.partNumber);
      void noteLibraryChanged();
      await fetchParts();
    } catch (error) {
      console.error("Failed to delete component", error);
      void tell("Failed to delete component");
    }
  };

  const onImportFile = async (file: File | undefined) => {
    if (!file) return;
    setImporting(importProgressText(file.name, { stage: "reading" }));
    try {
      const text = await importWorkbookFile(file, (p) => setImporting(importProgressText(file.name, p)));
      // The list is read whole again, which takes a while after a large import.
      setImporting("Loading the library…");
      void noteLibraryChanged();
      await fetchParts();
      void tell(text, "Import from Excel");
    } catch (error) {
      console.error("Failed to import Excel", error);
      void tell("Failed to import Excel");
    } finally {
      setImporting(null);
      if (importInput.current) importInput.current.value = "";
    }
  };

  // The table's rows follow the parts shown only: a keystroke in the part dialog renders the
  // dialog, not every row under it (with a page of a large library, each key waited for them).
  const rowActions = useRef({ openEdit, onDelete });
  rowActions.current = { openEdit, onDelete };
  const rows = useMemo(
    () =>
      visible.length === 0 ? (
        <tr>
          <td colSpan={10} className="px-3 py-10 text-center text-muted-foreground">
            No parts found.
          </td>
        </tr>
      ) : (
        visible.map((p) => (
          <tr key={p.id} className="border-t border-neutral-500/15 hover:bg-muted/50">
            <td className="px-3 py-1.5 font-semibold">{p.partNumber}</td>
            <td className="px-3 py-1.5">{show(p.vendorCode)}</td>
            <td className="max-w-[280px] truncate px-3 py-1.5" title={p.description ?? undefined}>
              {show(p.description)}
            </td>
            <td className="px-3 py-1.5 tabular-nums">{show(p.power)}</td>
            <td className="px-3 py-1.5 tabular-nums">{show(p.rjb)}</td>
            <td className="px-3 py-1.5 tabular-nums">{show(p.rjc)}</td>
            <td className="px-3 py-1.5">{show(p.materialName)}</td>
            <td className="px-3 py-1.5 tabular-nums">{show(p.tjLimit)}</td>
            <td className="px-3 py-1">
              {p.thermalModelPath ? (
                <IconButton
                  title="Download Model"
                  disabled={!isLocalAbsolutePath(p.thermalModelPath)}
                  onClick={() => openModelPath(p.thermalModelPath)}
                >
                  <Download size={14} />
                </IconButton>
              ) : null}
            </td>
            <RowActions onEdit={() => rowActions.current.openEdit(p)} onDelete={() => void rowActions.current.onDelete(p)} />
          </tr>
        ))
      ),
    [visible],
  );
  const goHome = useCallback(() => router.push("/"), [router]);

  return (
    <AppShell menubarProps={{ onNew: goHome }} contentClassName="overflow-y-auto [scrollbar-gutter:stable]">
      <div className="flex h-full flex-col gap-3 p-4">
        <div className="flex flex-wrap items-center gap-2">
          <h1 className="mr-auto text-lg font-semibold">Components Library</h1>
          <input
            ref={importInput}
            type="file"
            accept=".xlsx,.xls"
            className="hidden"
            data-testid="import-excel-input"
            onChange={(e) => void onImportFile(e.target.files?.[0])}
          />
          {importing !== null && (
            <span role="status" className="flex items-center gap-1.5 text-sm text-muted-foreground">
              <LoaderCircle size={14} className="animate-spin" /> {importing}
            </span>
          )}
          <Button disabled={importing !== null} onClick={() => importInput.current?.click()}>
            <FileUp size={14} /> Import from Excel
          </Button>
          <Button onClick={() => void exportPartLibrary()}>
            <FileDown size={14} /> Export Library
          </Button>
          <Button onClick={() => void savePartLibraryTemplate()}>
            <FileSpreadsheet size={14} /> Save Template
          </Button>
          <Button variant="primary" onClick={openNew}>
            <Plus size={14} /> Add New Part
          </Button>
        </div>

        <div className="relative max-w-md">
          <Search size={14} className="pointer-events-none absolute top-1/2 left-2.5 -translate-y-1/2 text-muted-foreground" />
          <TextInput
            aria-label="Search parts"
            placeholder="Search part number, vendor code or description"
            className="pr-8 pl-8"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            onKeyDown={onSearchKey}
          />
          {search.trim() !== "" && (
            <IconButton title="Clear search" className="absolute top-0 right-0" onClick={clearSearch}>
              <X size={14} />
            </IconButton>
          )}
        </div>

        <div className="min-h-48 flex-1 overflow-auto rounded-lg border border-neutral-500/30">
          <table className="w-full border-collapse text-sm">
            <thead className="sticky top-0 bg-[var(--background)] text-left text-xs text-muted-foreground shadow-[0_1px_0_rgb(115_115_115/0.3)]">
              <tr>
                {["Part Number", "Vendor Code", "Description", "Power (W)", "Rjb", "Rjc", "Material", "Tj Limit", "Model"].map(
                  (h) => (
                    <th key={h} className="px-3 py-2 font-medium">
                      {h}
                    </th>
                  ),
                )}
                <th className="px-3 py-2 text-right font-medium">Actions</th>
              </tr>
            </thead>
            <tbody>
              {rows}
            </tbody>
          </table>
        </div>

        {parts.length > 0 && (
          <div className="flex flex-wrap items-center gap-3 text-sm">
            <span className="text-muted-foreground" data-testid="page-range">
              Showing {first}-{last} of {parts.length.toLocaleString()}
            </span>
            <span className="ml-auto text-muted-foreground">Rows/Page</span>
            <Choice
              ariaLabel="Rows/Page"
              className="w-20"
              value={String(pageSize)}
              options={PAGE_SIZE_OPTIONS.map((n) => ({ value: String(n), label: String(n) }))}
              onChange={(v) => {
                setPageSize(Number(v));
                setPage(1);
              }}
            />
            <nav className="flex items-center gap-1" aria-label="Pages">
              <Button
                variant="ghost"
                aria-disabled={current === 1}
                className={current === 1 ? "pointer-events-none opacity-40" : ""}
                onClick={() => setPage(Math.max(1, current - 1))}
              >
                Previous
              </Button>
              {pageLinks(current, count).map((link, i) =>
                link === "ellipsis" ? (
                  <span key={`e${i}`} className="px-1 text-muted-foreground">
                    …
                  </span>
                ) : (
                  <Button
                    key={link}
                    variant={link === current ? "primary" : "ghost"}
                    aria-current={link === current ? "page" : undefined}
                    className="min-w-8 px-2"
                    onClick={() => setPage(link)}
                  >
                    {link}
                  </Button>
                ),
              )}
              <Button
                variant="ghost"
                aria-disabled={current === count}
                className={current === count ? "pointer-events-none opacity-40" : ""}
                onClick={() => setPage(Math.min(count, current + 1))}
              >
                Next
              </Button>
            </nav>
          </div>
        )}
      </div>
      <PartDialogSlot opener={partDialog} materials={materials} onSaved={onSaved} />
      {messageBox}
    </AppShell>
  );
}
