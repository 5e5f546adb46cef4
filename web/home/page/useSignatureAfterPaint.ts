"use client";
// The autosave's signature of the shown project, taken once the frame after its change has
// painted: it is the whole project as JSON (tens of milliseconds for a board of thousands of
// parts), so it is written in slices between which the page answers its input, and given up
// when another project comes first.
import { useEffect, useState } from "react";

import { projectSignature, projectSignatureInSlices } from "@/project/brevix";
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
    let replaced = false;
    const cancel = afterNextPaint(() => {
      projectSignatureInSlices(project, { stale: () => replaced }).then(
        (signature) => {
          if (!replaced && signature !== null) setTaken({ project, signature });
        },
        (error: unknown) => console.error("The project could not be signed", error),
      );
    });
    return () => {
      replaced = true;
      cancel();
    };
  }, [project, taken.project]);
  return project ? taken.signature : null;
}
