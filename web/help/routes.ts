import { EDITION } from "@/shell/edition";

export interface HelpRoute {
  href: string;
  label: string;
}

/** The five help pages, in navigation order. */
export const HELP_ROUTES: readonly HelpRoute[] = [
  { href: "/help", label: EDITION.copy.helpGuide },
  { href: "/help/exports", label: EDITION.copy.helpExports },
  { href: "/help/part-library", label: EDITION.copy.helpParts },
  { href: "/help/material-library", label: EDITION.copy.helpMaterials },
  { href: "/help/settings", label: EDITION.copy.helpSettings },
];
