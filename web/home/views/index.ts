// The board views of the Home page's right pane.
export { ViewerToolbar, type ViewerToolbarProps } from "./ViewerToolbar";
export { Board2DView, type Board2DViewProps } from "./2d/Board2DView";
export type { Board3DViewProps } from "./3d/Board3DView";
export { Board3DView } from "./3d/LazyBoard3DView";
export { BoardViews, type BoardViewsProps } from "./BoardViews";
export { BoardPane, type BoardPaneProps } from "./BoardPane";
