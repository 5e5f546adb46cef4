"use client";
// The autosave's signature of the shown project, taken once the frame after its change has
// painted: it is the whole project as JSON (tens of milliseconds for a board of thousands of
// parts), and taken while rendering it held every keystroke's echo back.
import { useEffect, useState } from "react";

import { projectSignature } from "@/project/brevix";
import type { PcbProject } from "@/project/types";
import { afterNextPaint } from "@/shell/afterNextPaint";

/** `project`'s signature, null without a project; until a new project's is taken, the last one. */
export function useSignatureAfterPaint(project: PcbProject | null): string | null {
  const [taken, setTaken] = useState(() => ({ project, signature: project ? projectSignature(project) : null }));
  useEffect(() => {
    if (taken.project === project) return;
    if (!project) {
      setTaken({ project, signature: null });
      return;
    }
    return afterNextPaint(() => setTaken({ project, signature: projectSignature(project) }));
  }, [project, taken.project]);
  return project ? taken.signature : null;
}
