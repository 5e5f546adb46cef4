// The project record and its store: the surface other folders import.
export * from "./types";
export * from "./constants";
export * from "./keyed";
export * from "./create";
export * from "./contour";
export * from "./placement";
export * from "./normalize";
export * from "./units";
export * from "./selectors";
export * from "./selection";
export * from "./store";
