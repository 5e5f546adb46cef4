"use client";
// three.js and its React renderer are most of the page's script, and Home opens in 2D: the 3D
// view's code loads the first time the view is chosen.
import dynamic from "next/dynamic";

import type { Board3DViewProps } from "./Board3DView";

export const Board3DView = dynamic<Board3DViewProps>(() => import("./Board3DView").then((m) => m.Board3DView), { ssr: false });
