"use client";
// When the home page opens and saves project files: the project named by the address or the
// active project at start, the menu items and shortcuts, and the autosave after each change.
// The page is bound to a file only while the store holds the project read from (or last saved
// to) that file, so a project is never written over a file it did not come from.
import { useCallback, useEffect, useRef, useState } from "react";

import { onBeforeWindowClose, type CloseAnswer } from "@/shell/beforeClose";
import { basename, pickBrevixFile } from "@/shell/bridge";
import { errorText } from "@/shell/errorText";
import { getDbSettings, setActiveProjectPath } from "@/settings/native";
import { toast } from "@/shell/toast";

import { openBrevixFile, projectSignature, saveBrevixFile } from "./brevix";

import { useWorkspaceStore } from "./store";
import type { PcbProject } from "./types";
import { sameProjectPath } from "./workspacePaths";

export const AUTOSAVE_DELAY_MS = 1200;

type LogLevel = "info" | "success" | "error";

export interface ProjectLifecycleInputs {
  isProcessing: boolean;
  currentSnapshotSignature: string | null;
  buildBrevixSnapshotInput: () => { project: PcbProject } | null;
  addLog: (message: string, level?: LogLevel) => void;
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


type WriteOutcome =
  | { kind: "saved"; targetPath: string }
  | { kind: "nothing" }
  | { kind: "cancelled" }
  | { kind: "failed"; text: string };

export const CLOSE_REFUSED_TITLE = "Tobrisk stayed open: the project was not saved";

/** What the user reads when a close found the project could not be saved, and what to do. */
export function closeRefusedText(reason: string): string {
  return (
    `${reason}${/[.!?]$/.test(reason) ? "" : "."} Save the project elsewhere with Save Project As... (Ctrl+Shift+S), ` +
    "or close the window again to quit without saving the latest changes."
  );
}

// A close refused because the project could not be saved: the next close goes through.
let closeRefused = false;
// Home pages shown now; while none is, a close writes the store's project itself.
let homeLifecycles = 0;

function refuseCloseOnce(reason: string): CloseAnswer {
  if (closeRefused) {
    closeRefused = false;
    return { close: true };
  }
  closeRefused = true;
  toast.error(CLOSE_REFUSED_TITLE, { description: closeRefusedText(reason) });
  return { close: false };
}

/**
 * A close while another page is shown: the store keeps the home page's project, and an edit that
 * its autosave had not yet written when Home was left (the wait stops with the page). It goes to
 * the file that project belongs to (the store's binding), or to a new one for a project that
 * has none yet, as the autosave would have done on the return to Home.
 */
export async function writeStoreProjectBeforeClose(): Promise<CloseAnswer> {
  const store = useWorkspaceStore.getState();
  const project = store.pcbProject;
  if (homeLifecycles > 0 || !project || store.isProcessing) return { close: true };
  const file = store.projectFile;
  if (file && file.savedSignature === projectSignature(project)) return { close: true };
  try {
    const result = await saveBrevixFile({
      snapshotInput: { project },
      forcePickPath: false,
      activeProjectPath: file?.path ?? null,
      allowDialog: false,
    });
    if (result && useWorkspaceStore.getState().pcbProject === project) {
      useWorkspaceStore.getState().setProjectFile({ path: result.activeProjectPath ?? result.targetPath, savedSignature: result.savedSignature });
    }
    closeRefused = false;
    return { close: true };
  } catch (error) {
    console.error(error);
    return refuseCloseOnce(errorText(error, { withName: true }));
  }
}

if (typeof window !== "undefined") onBeforeWindowClose(writeStoreProjectBeforeClose);

/** The "project" query parameter of the page address, read once; null when absent or empty. */
export function readProjectQueryPath(search: string): string | null {
  const value = new URLSearchParams(search).get("project");
  return value ? value : null;
}

export function useProjectLifecycle(inputs: ProjectLifecycleInputs): ProjectLifecycle {
  const latest = useRef(inputs);
  latest.current = inputs;

  // The file that saves go to; mirrored in state so that a change restarts the autosave wait.
  const activeProjectPath = useRef<string | null>(null);
  const [activePathShown, setActivePathShown] = useState<string | null>(null);
  const currentProjectPath = useRef<string | null>(null);
  const savedSignature = useRef<string | null>(null);
  const autosaveRunning = useRef(false);
  // The autosave being written, which a close waits for.
  const autosaveWrite = useRef<Promise<void> | null>(null);
  const startedRef = useRef(false);
  // An edit that arrives while an autosave is being written is saved when that autosave ends.
  const autosaveAgain = useRef(false);
  const startedOnce = useRef(false);
  // No autosave is armed until the start has settled which file the page is bound to.
  const [started, setStarted] = useState(false);
  const mounted = useRef(true);
  // Bumped whenever the page is bound to another project (open, import reset, Clear): a save
  // that began before must not bind the page to its file afterwards.
  const bindingEpoch = useRef(0);

  const setActive = useCallback((path: string | null) => {
    activeProjectPath.current = path;
    if (mounted.current) setActivePathShown(path);
  }, []);

  /** Binds the page, and the store's project, to a file just read or written. */
  const bindToFile = useCallback(
    (active: string | null, signature: string) => {
      if (active !== null) currentProjectPath.current = active;
      setActive(active);
      savedSignature.current = signature;
      useWorkspaceStore.getState().setProjectFile(active === null ? null : { path: active, savedSignature: signature });
    },
    [setActive],
  );

  const reportOpenFailure = useCallback((e: unknown) => {
    console.error(e);
    const text = errorText(e, { withName: true });
    latest.current.addLog(`Open project failed: ${text}`, "error");
    toast.error("Open project failed", { description: text });
  }, []);

  /** Puts an opened project (or none, for a clear) into the store, the ODB++ side with it. */
  const loadIntoPage = useCallback((opened: { project: PcbProject; fileName: string } | null) => {
    const store = useWorkspaceStore.getState();
    if (opened) store.loadOpenedProject(opened.project, opened.fileName);
    else store.clearWorkspace();
  }, []);

  const openProjectFromPath = useCallback(
    async (path: string) => {
      currentProjectPath.current = path;
      const result = await openBrevixFile(path);
      const project = result.snapshot.project;
      bindingEpoch.current++;
      // Bound before the store changes, so the new project's signature never arms an autosave.
      bindToFile(result.activeProjectPath, result.savedSignature);
      loadIntoPage({ project, fileName: project.metadata?.sourceFileName || basename(path) });
      latest.current.addLog(`Project opened: ${path}`, "success");
      toast.success("Project loaded", { description: basename(path) });
    },
    [bindToFile, loadIntoPage],
  );

  const handleOpenProject = useCallback(async () => {
    try {
      const path = await pickBrevixFile();
      if (!path) return;
      await openProjectFromPath(path);
    } catch (e) {
      reportOpenFailure(e);
    }
  }, [openProjectFromPath, reportOpenFailure]);

  /** Writes the store's project; never throws. */
  const writeProject = useCallback(
    async (forcePickPath: boolean, allowDialog = true): Promise<WriteOutcome> => {
      try {
        const input = latest.current.buildBrevixSnapshotInput();
        if (!input) return { kind: "nothing" };
        const epoch = bindingEpoch.current;
        const result = await saveBrevixFile({
          snapshotInput: input,
          forcePickPath,
          activeProjectPath: activeProjectPath.current,
          allowDialog,
        });
        if (!result) return { kind: "cancelled" };
        if (epoch === bindingEpoch.current) bindToFile(result.activeProjectPath, result.savedSignature);
        closeRefused = false;
        return { kind: "saved", targetPath: result.targetPath };
      } catch (error) {
        console.error(error);
        return { kind: "failed", text: errorText(error, { withName: true }) };
      }
    },
    [bindToFile],
  );

  const saveProject = useCallback(
    async (forcePickPath: boolean, options: { silent?: boolean } = {}) => {
      const silent = options.silent ?? false;
      const outcome = await writeProject(forcePickPath);
      if (outcome.kind === "nothing") {
        if (!silent) toast.error("No project to save", { description: "Please import IDF or ODB++ data first." });
      } else if (outcome.kind === "saved") {
        if (!silent) {
          latest.current.addLog(`Project saved: ${outcome.targetPath}`, "success");
          toast.success("Project saved", { description: basename(outcome.targetPath) });
        }
      } else if (outcome.kind === "failed") {
        latest.current.addLog(`Save project failed: ${outcome.text}`, "error");
        toast.error("Save project failed", { description: outcome.text });
      }
    },
    [writeProject],
  );

  const handleSaveProject = useCallback(() => saveProject(false), [saveProject]);
  const handleSaveProjectAs = useCallback(() => saveProject(true), [saveProject]);

  const handleClearWorkspace = useCallback(async () => {
    // Emptied first: nothing is left that an autosave could write while the settings answer.
    bindingEpoch.current++;
    currentProjectPath.current = null;
    savedSignature.current = null;
    useWorkspaceStore.getState().setProjectFile(null);
    loadIntoPage(null);
    try {
      await setActiveProjectPath(null);
      setActive(null);
    } catch (e) {
      console.error(e);
    }
    window.location.assign("/");
  }, [loadIntoPage, setActive]);

  const resetProjectLifecycleState = useCallback(async () => {
    bindingEpoch.current++;
    currentProjectPath.current = null;
    savedSignature.current = null;
    setActive(null);
    useWorkspaceStore.getState().setProjectFile(null);
    await setActiveProjectPath(null);
  }, [setActive]);

  /**
   * Binds the page to the settings' active project: the store's project stays when it was read
   * from (or saved to) that file, else the active project is read again. A project from another
   * file is never written over the active one.
   */
  const bindToActiveProject = useCallback(async (settingsKnown: boolean) => {
    const active = activeProjectPath.current;
    const held = latest.current.buildBrevixSnapshotInput() !== null;
    const file = useWorkspaceStore.getState().projectFile;
    const keepOwnFile = () => {
      const own = useWorkspaceStore.getState().projectFile;
      currentProjectPath.current = own?.path ?? null;
      setActive(own?.path ?? null);
      savedSignature.current = own?.savedSignature ?? null;
    };
    if (held && (!settingsKnown || (file === null ? active === null : sameProjectPath(file.path, active)))) {
      keepOwnFile();
      return;
    }
    if (active === null) {
      // The store's project belongs to a file that is no longer active (deleted, cleared in
      // another window): the page starts empty rather than writing a copy of it.
      if (held) loadIntoPage(null);
      useWorkspaceStore.getState().setProjectFile(null);
      return;
    }
    // A path that just failed at this start (the address named it) is not tried twice.
    if (!sameProjectPath(active, currentProjectPath.current)) {
      try {
        await openProjectFromPath(active);
        return;
      } catch (e) {
        reportOpenFailure(e);
      }
    }
    // The page keeps its project, and with it the file that project came from (none for a
    // project not saved yet, which the autosave then writes to a new file).
    if (held) keepOwnFile();
  }, [loadIntoPage, openProjectFromPath, reportOpenFailure, setActive]);

  // Start: the settings' active project first, then the project named in the address, else the
  // active one; once per page.
  useEffect(() => {
    mounted.current = true;
    if (startedOnce.current) return () => void (mounted.current = false);
    startedOnce.current = true;
    const queryPath = readProjectQueryPath(window.location.search);
    void (async () => {
      let settingsKnown = false;
      try {
        const settings = await getDbSettings();
        activeProjectPath.current = settings.activeProjectPath ?? null;
        settingsKnown = true;
      } catch (e) {
        console.error("Failed to load recent projects", e);
        activeProjectPath.current = null;
      }
      if (!mounted.current) return;
      setActive(activeProjectPath.current);
      let opened = false;
      if (queryPath && queryPath !== currentProjectPath.current) {
        try {
          await openProjectFromPath(queryPath);
          opened = true;
        } catch (e) {
          reportOpenFailure(e);
        }
      }
      if (!opened && mounted.current) await bindToActiveProject(settingsKnown);
      if (mounted.current) {
        startedRef.current = true;
        setStarted(true);
      }
    })();
    return () => void (mounted.current = false);
  }, [bindToActiveProject, openProjectFromPath, reportOpenFailure, setActive]);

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

  /** With `now`, the store's project itself is compared: the page's signature follows the
   *  paint, and a close right after an edit must not take the last painted one for the latest. */
  const needsSave = useCallback((now = false) => {
    const i = latest.current;
    if (!mounted.current || i.isProcessing) return false;
    const held = now ? i.buildBrevixSnapshotInput() : null;
    const signature = now ? (held ? projectSignature(held.project) : null) : i.currentSnapshotSignature;
    return signature !== null && signature !== savedSignature.current;
  }, []);

  // Autosave 1.2 s after the last change of the project, of the processing flag or of the
  // active file; never while processing, and never after the page has gone.
  const { currentSnapshotSignature, isProcessing } = inputs;
  useEffect(() => {
    if (!started || currentSnapshotSignature === null || isProcessing) return;
    if (currentSnapshotSignature === savedSignature.current) return;
    const timer = setTimeout(function fire() {
      if (autosaveRunning.current) {
        autosaveAgain.current = true;
        return;
      }
      if (!needsSave()) return;
      autosaveRunning.current = true;
      autosaveWrite.current = saveProject(false, { silent: true }).finally(() => {
        autosaveRunning.current = false;
        autosaveWrite.current = null;
        if (autosaveAgain.current) {
          autosaveAgain.current = false;
          if (needsSave()) fire();
        }
      });
    }, AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [started, currentSnapshotSignature, isProcessing, activePathShown, saveProject, needsSave]);

  // Before the window closes, the autosave still waiting is written at once. A save that fails
  // keeps the window open once, with the reason and what to do; the next close goes through.
  const flushBeforeClose = useCallback(async (): Promise<CloseAnswer> => {
    if (autosaveWrite.current) await autosaveWrite.current;
    // An import or export replaces or reads the project meanwhile: the page keeps no half state.
    if (!startedRef.current || !needsSave(true)) return { close: true };
    autosaveRunning.current = true;
    let outcome: WriteOutcome;
    try {
      outcome = await writeProject(false, false);
    } finally {
      autosaveRunning.current = false;
      autosaveAgain.current = false;
    }
    if (outcome.kind !== "failed") return { close: true };
    latest.current.addLog(`Save project failed: ${outcome.text}`, "error");
    return refuseCloseOnce(outcome.text);
  }, [needsSave, writeProject]);

  useEffect(() => {
    homeLifecycles++;
    const remove = onBeforeWindowClose(flushBeforeClose);
    return () => {
      homeLifecycles--;
      remove();
    };
  }, [flushBeforeClose]);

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
