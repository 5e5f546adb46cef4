// The ODB++ archive a board came from: the one loaded in this session, else the file named by the
// project's saved source path, read through the host. A saved path whose file is gone is an
// error of its own, so no export quietly works without the archive.
import type { ArchiveFile } from "@/import/archive";
import type { PcbProject } from "@/project/types";
import { isDesktopHost, pathExists, readBinaryFile } from "@/shell/bridge";

export interface OdbArchiveHost {
  isDesktopHost: () => boolean;
  pathExists: (path: string) => Promise<boolean>;
  readBinaryFile: (path: string) => Promise<Uint8Array>;
}

const HOST: OdbArchiveHost = { isDesktopHost, pathExists, readBinaryFile };

/** The project names its archive, but the archive is gone or unreadable: exports say so. */
export class OdbSourceMissingError extends Error {}

const reason = (e: unknown) => (e instanceof Error ? e.message : String(e));

export async function resolveOdbArchiveForExport(
  project: PcbProject,
  loaded: ArchiveFile | null | undefined,
  host: OdbArchiveHost = HOST,
): Promise<ArchiveFile | null> {
  if (loaded) return loaded;
  const path = (project.metadata.odbSourcePath ?? "").trim();
  if (path === "" || !host.isDesktopHost()) return null;
  let bytes: Uint8Array;
  try {
    if (!(await host.pathExists(path))) throw new OdbSourceMissingError(`The ODB++ archive of this board is not found any more: ${path}`);
    bytes = await host.readBinaryFile(path);
  } catch (e) {
    if (e instanceof OdbSourceMissingError) throw e;
    throw new OdbSourceMissingError(`The ODB++ archive of this board cannot be read: ${path} (${reason(e)})`);
  }
  const name =
    project.metadata.odbSourceFileName || project.metadata.sourceFileName || path.split(/[\\/]/).pop() || "odb_source.tgz";
  const copy = new Uint8Array(bytes);
  return { name, arrayBuffer: async () => copy.buffer };
}
