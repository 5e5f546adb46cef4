"use client";

import { AlertDialog } from "@base-ui/react/alert-dialog";
import { useRouter } from "next/navigation";
import { useCallback, useEffect, useMemo, useState, type FormEvent } from "react";

import { ModalDialog } from "@/shell/ui/ModalDialog";

import { AppShell } from "@/shell/AppShell";
import { copyFile, deleteFile, moveFile, pathExists } from "@/shell/bridge";
import { errorText } from "@/shell/errorText";
import { getDbSettings, setActiveProjectPath } from "@/settings/native";

import {
  removeWorkspaceProject,
  touchWorkspaceProject,
  updateWorkspaceProjectMetadata,
  type WorkspaceProjectEntry,
} from "../project/native";
import {
  displayProjectPath,
  duplicateSuggestion,
  ensureBrevixExtension,
  fileNameOf,
  sameProjectPath,
  siblingProjectPath,
  splitTags,
} from "../project/workspacePaths";

type PendingWorkspaceDelete =
  | { kind: "single"; path: string; exists: boolean; name: string }
  | { kind: "bulk"; paths: string[] };

const button =
  "inline-flex h-7 items-center justify-center gap-1 rounded-md px-2.5 text-xs font-medium transition-colors disabled:pointer-events-none disabled:opacity-50";
const outline = `${button} border border-[var(--border)] bg-transparent hover:bg-[var(--accent)]`;
const ghost = `${button} hover:bg-[var(--accent)]`;
const primary = `${button} bg-[var(--primary)] text-[var(--primary-foreground)] hover:opacity-90`;
const destructive = `${button} bg-[var(--destructive)] text-white hover:opacity-90`;
const field =
  "h-8 w-full rounded-md border border-[var(--input)] bg-transparent px-2 text-sm outline-none focus:ring-2 focus:ring-[var(--ring)]";

interface NameRequest {
  title: string;
  initial: string;
  answer: (name: string | null) => void;
}

function FileNameForm({ request }: { request: NameRequest }) {
  const [text, setText] = useState(request.initial);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    request.answer(text);
  };
  return (
    <form onSubmit={submit}>
      <label className="mb-1 block text-xs font-medium" htmlFor="workspace-file-name">
        File name
      </label>
      <input id="workspace-file-name" className={field} value={text} autoFocus onChange={(e) => setText(e.target.value)} />
      <div className="mt-4 flex justify-end gap-2">
        <button type="button" className={outline} onClick={() => request.answer(null)}>
          Cancel
        </button>
        <button type="submit" className={primary}>
          OK
        </button>
      </div>
    </form>
  );
}

/** Asks for a file name in the page's own dialog; the answer is null when the user cancels. */
function FileNameDialog({ request }: { request: NameRequest | null }) {
  return (
    <ModalDialog open={request !== null} onOpenChange={(open) => !open && request?.answer(null)} title={request?.title ?? ""} className="w-[28rem]">
      {request && <FileNameForm request={request} />}
    </ModalDialog>
  );
}

export default function WorkspacePage() {
  const router = useRouter();
  const [list, setList] = useState<WorkspaceProjectEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [message, setMessage] = useState("");
  const [activePath, setActivePath] = useState<string | null>(null);
  const [editorPath, setEditorPath] = useState<string | null>(null);
  const [editorTexts, setEditorTexts] = useState({ sourceFormat: "", tags: "", notes: "" });
  const [selection, setSelection] = useState<string[]>([]);
  const [bulkDeleting, setBulkDeleting] = useState(false);
  const [pending, setPending] = useState<PendingWorkspaceDelete | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [nameRequest, setNameRequest] = useState<NameRequest | null>(null);

  const askName = (title: string, initial: string) =>
    new Promise<string | null>((resolve) => {
      setNameRequest({
        title,
        initial,
        answer: (name) => {
          setNameRequest(null);
          resolve(name);
        },
      });
    });

  const load = useCallback(async () => {
    setLoading(true);
    setMessage("");
    try {
      const payload = await getDbSettings();
      setList(payload.workspaceProjects ?? []);
      setActivePath(payload.activeProjectPath ?? null);
    } catch (e) {
      setMessage(`Failed to load workspace projects: ${errorText(e)}`);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  // A selected path that left the list leaves the selection too.
  useEffect(() => {
    setSelection((sel) => (sel.length === 0 ? sel : sel.filter((p) => list.some((e) => e.path === p))));
  }, [list]);

  const clearActiveIf = async (path: string) => {
    if (sameProjectPath(activePath, path)) {
      await setActiveProjectPath(null);
      setActivePath(null);
    }
  };

  const handleOpen = async (entry: WorkspaceProjectEntry) => {
    setMessage("");
    try {
      if (!(await pathExists(entry.path))) {
        await removeWorkspaceProject(entry.path);
        await clearActiveIf(entry.path);
        await load();
        setMessage("Project file no longer exists and was removed from the workspace index.");
        return;
      }
      router.push(`/?project=${encodeURIComponent(entry.path)}`);
    } catch (e) {
      setMessage(`Failed to open project: ${errorText(e)}`);
    }
  };

  const handleRename = async (entry: WorkspaceProjectEntry) => {
    const current = fileNameOf(entry.path);
    const answer = await askName("Rename project file", current);
    if (!answer) return;
    const name = ensureBrevixExtension(answer.trim());
    if (!name || name === current) return;
    const target = siblingProjectPath(entry.path, name);
    try {
      // Never replace another project file.
      if (await pathExists(target)) throw new Error(`A file named ${name} already exists`);
      await moveFile(entry.path, target);
      await removeWorkspaceProject(entry.path);
      let listed = await touchWorkspaceProject(target, "saved");
      // The new entry keeps what the user recorded about the project.
      if (entry.sourceFormat || entry.notes || entry.tags.length > 0) {
        listed = await updateWorkspaceProjectMetadata(target, entry.sourceFormat ?? null, entry.notes ?? null, entry.tags);
      }
      setList(listed);
      if (sameProjectPath(activePath, entry.path)) setActivePath(await setActiveProjectPath(target));
    } catch (e) {
      setMessage(`Failed to rename project: ${errorText(e)}`);
    }
  };

  const handleDuplicate = async (entry: WorkspaceProjectEntry) => {
    const answer = await askName("Duplicate as", duplicateSuggestion(entry.path));
    if (!answer) return;
    const name = ensureBrevixExtension(answer.trim());
    if (!name) return;
    const target = siblingProjectPath(entry.path, name);
    try {
      if (await pathExists(target)) throw new Error(`A file named ${name} already exists`);
      await copyFile(entry.path, target);
      setList(await touchWorkspaceProject(target, "saved"));
    } catch (e) {
      setMessage(`Failed to duplicate project: ${errorText(e)}`);
    }
  };

  const askDeleteOne = async (entry: WorkspaceProjectEntry) => {
    let exists = false;
    try {
      exists = await pathExists(entry.path);
    } catch {
      exists = false;
    }
    setPending({ kind: "single", path: entry.path, exists, name: entry.name });
  };

  const confirmDelete = async () => {
    if (!pending) return;
    if (pending.kind === "single") {
      setDeleting(true);
      try {
        if (pending.exists) await deleteFile(pending.path);
        setList(await removeWorkspaceProject(pending.path));
        setSelection((sel) => sel.filter((p) => p !== pending.path));
        await clearActiveIf(pending.path);
      } catch (e) {
        setMessage(`Failed to delete project file: ${errorText(e)}`);
      } finally {
        setDeleting(false);
        setPending(null);
      }
      return;
    }
    setDeleting(true);
    setBulkDeleting(true);
    setMessage("");
    try {
      let working = activePath;
      let failed = 0;
      for (const path of pending.paths) {
        try {
          if (await pathExists(path)) await deleteFile(path);
          await removeWorkspaceProject(path);
          if (sameProjectPath(working, path)) working = null;
        } catch {
          failed += 1;
        }
      }
      if (working !== activePath) setActivePath(await setActiveProjectPath(working));
      setSelection([]);
      await load();
      if (failed > 0) setMessage(`Failed to delete ${failed} project(s).`);
    } catch (e) {
      setMessage(`Failed to delete project file: ${errorText(e)}`);
    } finally {
      setBulkDeleting(false);
      setDeleting(false);
      setPending(null);
    }
  };

  const openEditor = (entry: WorkspaceProjectEntry) => {
    setEditorPath(entry.path);
    setEditorTexts({ sourceFormat: entry.sourceFormat ?? "", tags: entry.tags.join(", "), notes: entry.notes ?? "" });
  };

  const saveMetadata = async () => {
    if (editorPath === null) return;
    try {
      const updated = await updateWorkspaceProjectMetadata(
        editorPath,
        editorTexts.sourceFormat || null,
        editorTexts.notes || null,
        splitTags(editorTexts.tags),
      );
      setList(updated);
      setEditorPath(null);
    } catch (e) {
      setMessage(`Failed to save metadata: ${errorText(e)}`);
    }
  };

  const allSelected = list.length > 0 && selection.length === list.length;
  const pendingNames = useMemo(() => new Map(list.map((e) => [e.path, e.name])), [list]);
  const busy = deleting || bulkDeleting;

  return (
    <AppShell menubarProps={{ onNew: () => window.location.reload() }} contentClassName="overflow-y-auto">
      <div className="mx-auto flex w-full max-w-[64rem] flex-col gap-4 p-6">
        <div className="flex items-center justify-between">
          <h1 className="text-xl font-semibold">Workspace Projects</h1>
          <button type="button" className={outline} disabled={loading || bulkDeleting} onClick={() => void load()}>
            Refresh
          </button>
        </div>

        {list.length > 0 && (
          <div className="flex items-center gap-3 text-sm">
            <label className="flex items-center gap-2">
              <input
                type="checkbox"
                checked={allSelected}
                disabled={loading || bulkDeleting}
                onChange={(e) => setSelection(e.target.checked ? list.map((x) => x.path) : [])}
              />
              Select All
            </label>
            <span className="text-[var(--muted-foreground)]">{selection.length} selected</span>
            <button
              type="button"
              className={destructive}
              disabled={selection.length === 0 || loading || busy}
              onClick={() => setPending({ kind: "bulk", paths: [...selection] })}
            >
              Delete Selected
            </button>
            <button
              type="button"
              className={ghost}
              disabled={selection.length === 0 || loading || bulkDeleting}
              onClick={() => setSelection([])}
            >
              Clear Selection
            </button>
          </div>
        )}

        {message && <p className="text-sm text-red-500">{message}</p>}

        <div className="rounded-lg border border-[var(--border)] bg-[var(--card)]">
          {loading ? (
            <p className="p-4 text-sm text-[var(--muted-foreground)]">Loading...</p>
          ) : list.length === 0 ? (
            <p className="p-4 text-sm text-[var(--muted-foreground)]">No workspace projects yet.</p>
          ) : (
            <ul className="divide-y divide-[var(--border)]">
              {list.map((entry) => (
                <li key={entry.path} className="flex items-center gap-3 p-3" data-testid="workspace-row">
                  <input
                    type="checkbox"
                    aria-label={`Select ${entry.name}`}
                    checked={selection.includes(entry.path)}
                    disabled={bulkDeleting}
                    onChange={(e) =>
                      setSelection((sel) =>
                        e.target.checked ? (sel.includes(entry.path) ? sel : [...sel, entry.path]) : sel.filter((p) => p !== entry.path),
                      )
                    }
                  />
                  <div className="min-w-0 flex-1">
                    <div className="truncate font-medium">{entry.name}</div>
                    <div className="truncate text-xs text-[var(--muted-foreground)]">{displayProjectPath(entry.path)}</div>
                    <div className="text-xs text-[var(--muted-foreground)]">
                      Source: {entry.sourceFormat || "-"} | Tags: {entry.tags.length > 0 ? entry.tags.join(", ") : "-"}
                    </div>
                    {entry.notes ? <div className="truncate text-xs">Notes: {entry.notes}</div> : null}
                  </div>
                  <div className="flex shrink-0 gap-1.5">
                    <button type="button" className={primary} disabled={bulkDeleting} onClick={() => void handleOpen(entry)}>
                      Open
                    </button>
                    <button type="button" className={outline} disabled={bulkDeleting} onClick={() => openEditor(entry)}>
                      Metadata
                    </button>
                    <button type="button" className={outline} disabled={bulkDeleting} onClick={() => void handleDuplicate(entry)}>
                      Duplicate
                    </button>
                    <button type="button" className={outline} disabled={bulkDeleting} onClick={() => void handleRename(entry)}>
                      Rename
                    </button>
                    <button type="button" className={ghost} disabled={bulkDeleting || deleting} onClick={() => void askDeleteOne(entry)}>
                      Delete
                    </button>
                  </div>
                </li>
              ))}
            </ul>
          )}
        </div>

        {editorPath !== null && (
          <div className="flex flex-col gap-3 rounded-lg border border-[var(--border)] bg-[var(--card)] p-4">
            <h2 className="font-semibold">Edit Workspace Metadata</h2>
            <p className="break-all text-xs text-[var(--muted-foreground)]">{displayProjectPath(editorPath)}</p>
            {(
              [
                ["sourceFormat", "Source format", "idf / odb / unknown"],
                ["tags", "Tags (comma separated)", "critical, power, cpu"],
                ["notes", "Notes", "Project note"],
              ] as const
            ).map(([key, label, placeholder]) => (
              <label key={key} className="flex flex-col gap-1 text-sm">
                {label}
                <input
                  className={field}
                  placeholder={placeholder}
                  value={editorTexts[key]}
                  onChange={(e) => setEditorTexts((t) => ({ ...t, [key]: e.target.value }))}
                />
              </label>
            ))}
            <div className="flex gap-2">
              <button type="button" className={primary} onClick={() => void saveMetadata()}>
                Save Metadata
              </button>
              <button type="button" className={ghost} onClick={() => setEditorPath(null)}>
                Cancel
              </button>
            </div>
          </div>
        )}
      </div>

      <FileNameDialog request={nameRequest} />
      <AlertDialog.Root
        open={pending !== null}
        onOpenChange={(open) => {
          if (!open && !busy) setPending(null);
        }}
      >
        <AlertDialog.Portal>
          <AlertDialog.Backdrop className="fixed inset-0 bg-black/50" />
          <AlertDialog.Popup className="fixed left-1/2 top-1/2 w-[calc(100%-2rem)] max-w-[28rem] -translate-x-1/2 -translate-y-1/2 rounded-lg border border-[var(--border)] bg-[var(--popover)] p-5 text-[var(--popover-foreground)] shadow-xl">
            {pending && <DeleteDialogBody pending={pending} names={pendingNames} />}
            <div className="mt-4 flex justify-end gap-2">
              <button type="button" className={outline} disabled={busy} onClick={() => setPending(null)}>
                Cancel
              </button>
              <button type="button" className={destructive} disabled={busy} onClick={() => void confirmDelete()}>
                Delete
              </button>
            </div>
          </AlertDialog.Popup>
        </AlertDialog.Portal>
      </AlertDialog.Root>
    </AppShell>
  );
}

function DeleteDialogBody({ pending, names }: { pending: PendingWorkspaceDelete; names: Map<string, string> }) {
  if (pending.kind === "bulk") {
    const n = pending.paths.length;
    return (
      <>
        <AlertDialog.Title className="text-base font-semibold">Delete selected projects?</AlertDialog.Title>
        <AlertDialog.Description className="mt-2 text-sm text-[var(--muted-foreground)]">
          {`Delete ${n} selected project file${n === 1 ? "" : "s"} and remove them from the workspace index. This cannot be undone.`}
        </AlertDialog.Description>
        <div className="mt-3 max-h-[10rem] overflow-y-auto rounded-md border border-[var(--border)] p-2 text-xs">
          {pending.paths.map((p) => (
            <div key={p} className="py-1">
              <div className="font-medium">{names.get(p) ?? fileNameOf(p)}</div>
              <div className="break-all text-[var(--muted-foreground)]">{displayProjectPath(p)}</div>
            </div>
          ))}
        </div>
      </>
    );
  }
  return (
    <>
      <AlertDialog.Title className="text-base font-semibold">
        {pending.exists ? "Delete project file?" : "Remove stale workspace entry?"}
      </AlertDialog.Title>
      <AlertDialog.Description className="mt-2 text-sm text-[var(--muted-foreground)]">
        {pending.exists
          ? "This will permanently delete the project file from disk and remove it from the workspace index."
          : "The project file is already missing. Remove its stale workspace entry?"}
      </AlertDialog.Description>
      <div className="mt-3 rounded-md border border-[var(--border)] p-2 text-xs">
        <div className="font-medium">{pending.name}</div>
        <div className="break-all text-[var(--muted-foreground)]">{displayProjectPath(pending.path)}</div>
      </div>
    </>
  );
}
