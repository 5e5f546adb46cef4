"use client";
// Whether the board view below is on screen. The Home page keeps a view it has shown mounted
// while the other one shows; a hidden view draws nothing and answers no keys. A context rather
// than a prop: the 3D view's scene must not render again when only this changes, which would
// draw a frame.
import { createContext, useContext } from "react";

export const ViewShownContext = createContext(true);

export function useViewShown(): boolean {
  return useContext(ViewShownContext);
}
