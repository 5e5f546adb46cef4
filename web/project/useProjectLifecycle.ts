"use client";
// When the home page opens and saves project files: the project named by the address or the
// active project at start, the menu items and shortcuts, and the autosave after each change.
import { useCallback, useEffect, useRef } from "react";
import { toast } from "sonner";

import { basename, pickBrevixFile } from "@/shell/bridge";
import { getDbSettings, setActiveProjectPath } from "@/settings/native";

import { openBrevixFile, saveBrevixFile } from "./brevix";
import type { Stackup } from "@/workspace/stackup";

import type { PcbProject } from "./types";

export const AUTOSAVE_DELAY_MS = 1200;

type LogLevel = "info" | "success" | "error";

export interface ProjectLifecycleInputs {
  isProcessing: boolean;
  currentSnapshotSignature: string | null;
  buildBrevixSnapshotInput: () => { project: PcbProject } | null;
  addLog: (message: string, level?: LogLevel) => void;
  setEmnFile: (file: null) => void;
  setEmpFile: (file: null) => void;
  setPcbProject: (project: PcbProject | null) => void;
  setThickness: (text: string) => void;
  setImportedFileName: (name: string | null) => void;
  setViewMode: (mode: "2d" | "3d") => void;
  setSelectedRefDes: (refs: string[]) => void;
  setPrimaryRefDes: (ref: string | null) => void;
  setOdbStackup: (stackup: Stackup | null) => void;
  setLoadedOdbFile: (file: null) => void;
  setLastOdbDiagnostics: (value: null) => void;
  setLastOdbDiagnosticsMetadata: (value: null) => void;
  /** Accepted for the page's convenience; the lifecycle asks for no confirmation. */
  setIsProjectDirty?: (dirty: boolean) => void;
  confirmDiscardUnsavedChanges?: () => boolean | Promise<boolean>;
}

export interface ProjectLifecycle {
  openProjectFromPath: (path: string) => Promise<void>;
  handleOpenProject: () => Promise<void>;
  saveProject: (forcePickPath: boolean, options?: { silent?: boolean }) => Promise<void>;
  handleSaveProject: () => Promise<void>;
  handleSaveProjectAs: () => Promise<void>;
  handleClearWorkspace: () => Promise<void>;
  resetProjectLifecycleState: () => Promise<void>;
}

const errorText = (e: unknown) => String(e);

/** The "project" query parameter of the page address, read once; null when absent or empty. */
export function readProjectQueryPath(search: string): string | null {
  const value = new URLSearchParams(search).get("project");
  return value ? value : null;
}

export function useProjectLifecycle(inputs: ProjectLifecycleInputs): ProjectLifecycle {
  const latest = useRef(inputs);
  latest.current = inputs;

  const activeProjectPath = useRef<string | null>(null);
  const currentProjectPath = useRef<string | null>(null);
  const savedSignature = useRef<string | null>(null);
  const autosaveRunning = useRef(false);
  // An edit that arrives while an autosave is being written is saved when that autosave ends.
  const autosaveAgain = useRef(false);
  const startedOnce = useRef(false);

  const reportOpenFailure = useCallback((e: unknown) => {
    console.error(e);
    const text = errorText(e);
    latest.current.addLog(`Open project failed: ${text}`, "error");
    toast.error("Open project failed", { description: text });
  }, []);

  const openProjectFromPath = useCallback(async (path: string) => {
    currentProjectPath.current = path;
    const result = await openBrevixFile(path);
    const project = result.snapshot.project;
    const i = latest.current;
    i.setEmnFile(null);
    i.setEmpFile(null);
    i.setPcbProject(project);
    i.setThickness(project.board.thicknessMm === 0 ? "" : String(project.board.thicknessMm));
    i.setImportedFileName(project.metadata?.sourceFileName || basename(path));
    i.setViewMode("2d");
    i.setOdbStackup(project.board.stackup ?? null);
    i.setLoadedOdbFile(null);
    i.setLastOdbDiagnostics(null);
    i.setLastOdbDiagnosticsMetadata(null);
    i.setSelectedRefDes([]);
    i.setPrimaryRefDes(null);
    activeProjectPath.current = result.activeProjectPath;
    if (result.activeProjectPath !== null) currentProjectPath.current = result.activeProjectPath;
    savedSignature.current = result.savedSignature;
    i.addLog(`Project opened: ${path}`, "success");
    toast.success("Project loaded", { description: basename(path) });
  }, []);

  const handleOpenProject = useCallback(async () => {
    try {
      const path = await pickBrevixFile();
      if (!path) return;
      await openProjectFromPath(path);
    } catch (e) {
      reportOpenFailure(e);
    }
  }, [openProjectFromPath, reportOpenFailure]);

  const saveProject = useCallback(async (forcePickPath: boolean, options: { silent?: boolean } = {}) => {
    const silent = options.silent ?? false;
    try {
      const input = latest.current.buildBrevixSnapshotInput();
      if (!input) {
        if (!silent) toast.error("No project to save", { description: "Please import IDF or ODB++ data first." });
        return;
      }
      const result = await saveBrevixFile({
        snapshotInput: input,
        forcePickPath,
        activeProjectPath: activeProjectPath.current,
      });
      if (!result) return;
      if (result.activeProjectPath !== null) currentProjectPath.current = result.activeProjectPath;
      activeProjectPath.current = result.activeProjectPath;
      savedSignature.current = result.savedSignature;
      if (!silent) {
        latest.current.addLog(`Project saved: ${result.targetPath}`, "success");
        toast.success("Project saved", { description: basename(result.targetPath) });
      }
    } catch (e) {
      console.error(e);
      const text = errorText(e);
      latest.current.addLog(`Save project failed: ${text}`, "error");
      toast.error("Save project failed", { description: text });
    }
  }, []);

  const handleSaveProject = useCallback(() => saveProject(false), [saveProject]);
  const handleSaveProjectAs = useCallback(() => saveProject(true), [saveProject]);

  const handleClearWorkspace = useCallback(async () => {
    try {
      await setActiveProjectPath(null);
      activeProjectPath.current = null;
    } catch (e) {
      console.error(e);
    }
    window.location.assign("/");
  }, []);

  const resetProjectLifecycleState = useCallback(async () => {
    currentProjectPath.current = null;
    savedSignature.current = null;
    activeProjectPath.current = null;
    await setActiveProjectPath(null);
  }, []);

  // Start: the project named in the address, else the settings' active project; once per page.
  useEffect(() => {
    if (startedOnce.current) return;
    startedOnce.current = true;
    const queryPath = readProjectQueryPath(window.location.search);
    if (queryPath) {
      if (queryPath !== currentProjectPath.current) {
        openProjectFromPath(queryPath).catch(reportOpenFailure);
      }
      void getDbSettings()
        .then((s) => {
          if (currentProjectPath.current === null) activeProjectPath.current = s.activeProjectPath ?? null;
        })
        .catch((e) => console.error("Failed to load recent projects", e));
      return;
    }
    // Coming back to the home page within the same document: the store still holds the project
    // the page was bound to. Reading it again from its file would drop edits not yet autosaved.
    const holdsProject = latest.current.buildBrevixSnapshotInput() !== null;
    void getDbSettings()
      .then((s) => {
        const active = s.activeProjectPath ?? null;
        activeProjectPath.current = active;
        if (holdsProject) {
          currentProjectPath.current = active;
          return;
        }
        if (active && active !== currentProjectPath.current) {
          openProjectFromPath(active).catch(reportOpenFailure);
        }
      })
      .catch((e) => console.error("Failed to load recent projects", e));
  }, [openProjectFromPath, reportOpenFailure]);

  // Ctrl/Cmd+S saves, with Shift it always asks; never while an import or export runs.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "s") return;
      e.preventDefault();
      if (latest.current.isProcessing) return;
      void saveProject(e.shiftKey);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [saveProject]);

  // Autosave 1.2 s after the last change, never while processing.
  const { currentSnapshotSignature, isProcessing } = inputs;
  useEffect(() => {
    if (currentSnapshotSignature === null || isProcessing) return;
    if (currentSnapshotSignature === savedSignature.current) return;
    const timer = setTimeout(function fire() {
      if (autosaveRunning.current) {
        autosaveAgain.current = true;
        return;
      }
      autosaveRunning.current = true;
      void saveProject(false, { silent: true }).finally(() => {
        autosaveRunning.current = false;
        const i = latest.current;
        if (autosaveAgain.current) {
          autosaveAgain.current = false;
          if (!i.isProcessing && i.currentSnapshotSignature !== null && i.currentSnapshotSignature !== savedSignature.current) {
            fire();
          }
        }
      });
    }, AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [currentSnapshotSignature, isProcessing, saveProject]);

  return {
    openProjectFromPath,
    handleOpenProject,
    saveProject,
    handleSaveProject,
    handleSaveProjectAs,
    handleClearWorkspace,
    resetProjectLifecycleState,
  };
}
