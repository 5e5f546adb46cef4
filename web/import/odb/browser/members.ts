// The members of a job the preview reads. Everything else (copper, mask and silk layers, fonts,
// symbols, netlists) is listed without its bytes: on a large board those are most of the archive.
import { isDrillLayerName } from "../readers/drill";

const READ = [
  /(?:^|\/)misc\/(?:info|attrlist|stackup)$/i,
  /(?:^|\/)matrix\/(?:matrix|stackup)$/i,
  /(?:^|\/)steps\/[^/]+\/eda\/data$/i,
  /(?:^|\/)steps\/[^/]+\/components$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/[^/]*comp[^/]*\/components$/i,
  /(?:^|\/)steps\/[^/]+\/(?:eda\/)?(?:profile|outline)(?:\/[^/]+)?$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/(?:profile|outline|rout|route|routing)\/features$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/[^/]+\/attrlist$/i,
  /(?:^|\/)steps\/[^/]+\/layers\/[fb]\.fab\/features$/i,
  /\/MAIN\.EDA$/i,
  /(?:^|\/)steps\/[^/]+\/MAIN\.EDA$/i,
  /\/(?:profile|outline)\//i,
];

const DRILL_FILE = /(?:^|\/)steps\/[^/]+\/layers\/([^/]+)\/(?:tools|features)$/i;

export function isPreviewMember(path: string): boolean {
  if (READ.some((re) => re.test(path))) return true;
  // Tool tables are small; features are read for layers a drill layer may be (the matrix, read
  // later, decides), named by the usual conventions or with "drill" in the name.
  const drill = DRILL_FILE.exec(path);
  if (drill === null) return false;
  return path.toLowerCase().endsWith("/tools") || isDrillLayerName(drill[1]) || drill[1].toLowerCase().includes("drill");
}
