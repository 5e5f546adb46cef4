// The ODB++ archive a board came from: the one loaded in this page, else the file named by the
// project's saved source path, read through the host.
import type { ArchiveFile } from "@/import/archive";
import type { PcbProject } from "@/project/types";
import { isDesktopHost, pathExists, readBinaryFile } from "@/shell/bridge";

export interface OdbArchiveHost {
  isDesktopHost: () => boolean;
  pathExists: (path: string) => Promise<boolean>;
  readBinaryFile: (path: string) => Promise<Uint8Array>;
}

const HOST: OdbArchiveHost = { isDesktopHost, pathExists, readBinaryFile };

export async function resolveOdbArchiveForExport(
  project: PcbProject,
  loaded: ArchiveFile | null | undefined,
  host: OdbArchiveHost = HOST,
): Promise<ArchiveFile | null> {
  if (loaded) return loaded;
  const path = (project.metadata.odbSourcePath ?? "").trim();
  if (path === "" || !host.isDesktopHost()) return null;
  try {
    if (!(await host.pathExists(path))) return null;
    const bytes = await host.readBinaryFile(path);
    const name =
      project.metadata.odbSourceFileName || project.metadata.sourceFileName || path.split(/[\\/]/).pop() || "odb_source.tgz";
    const copy = new Uint8Array(bytes);
    return { name, arrayBuffer: async () => copy.buffer };
  } catch {
    return null;
  }
}
