import { useRef } from "react";

import { useWorkspaceStore } from "@/project/store";

/**
 * The open project's source format as it was when `components` came: the format of the board they
 * are from. The store holds a new project a frame before the page hands its components in, and a
 * view keeps the old ones until then: placed again by the new format, 10,000 parts cost 70-110 ms
 * in the import's own frame, for a wrong picture (parts turned by the other format's rules).
 */
export function useSourceFormatOf(components: readonly unknown[]): string | undefined {
  const stored = useWorkspaceStore((s) => s.pcbProject?.metadata.sourceFormat);
  const paired = useRef<{ components: readonly unknown[]; format: string | undefined } | null>(null);
  if (paired.current?.components !== components) paired.current = { components, format: stored };
  return paired.current.format;
}
