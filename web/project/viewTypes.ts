// The board view's mode and its side filter, shared by the store and the views.
export type ViewMode = "2d" | "3d";
export type ViewSideFilter = "all" | "top" | "bottom";
