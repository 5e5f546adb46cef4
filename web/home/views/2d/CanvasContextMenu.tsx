"use client";
// The 2D view's right-click menu: selection, activation and visibility commands, then the image.
import type { ResolvedComponent } from "@/project/types";

export interface CanvasContextMenuState {
  x: number;
  y: number;
  hasSelectedTarget: boolean;
  targetComponent: ResolvedComponent | null;
}

export interface CanvasContextMenuActions {
  onSelectSamePartNumber?: (target: ResolvedComponent | null) => void;
  onActivateSelected?: () => void;
  onDeactivateSelected?: () => void;
  onHideSelected?: () => void;
  onHideOthersSelected?: () => void;
}

interface Props extends CanvasContextMenuActions {
  menu: CanvasContextMenuState;
  onClose: () => void;
  onSaveImage: () => void;
  onCopyImage: () => void;
}

const itemClass =
  "flex w-full items-center rounded-sm px-2 py-1.5 text-left text-xs hover:bg-neutral-100 disabled:pointer-events-none disabled:opacity-40";

export function CanvasContextMenu({ menu, onClose, onSaveImage, onCopyImage, ...actions }: Props) {
  const selectionItems: { label: string; run: () => void }[] = [
    { label: "Select Same PN", run: () => actions.onSelectSamePartNumber?.(menu.targetComponent) },
    { label: "Activate Selected", run: () => actions.onActivateSelected?.() },
    { label: "Deactivate Selected", run: () => actions.onDeactivateSelected?.() },
    { label: "Hide", run: () => actions.onHideSelected?.() },
    { label: "Hide others", run: () => actions.onHideOthersSelected?.() },
  ];
  return (
    <div
      role="menu"
      aria-label="Board view menu"
      className="fixed z-50 min-w-[190px] rounded-md border border-neutral-200 bg-white p-1 text-neutral-900 shadow-lg"
      style={{ left: menu.x, top: menu.y }}
      onClick={(e) => e.stopPropagation()}
      onMouseDown={(e) => e.stopPropagation()}
      onContextMenu={(e) => e.preventDefault()}
    >
      {selectionItems.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          disabled={!menu.hasSelectedTarget}
          className={itemClass}
          onClick={() => {
            item.run();
            onClose();
          }}
        >
          {item.label}
        </button>
      ))}
      <div role="separator" className="my-1 h-px bg-neutral-200" />
      <button type="button" role="menuitem" className={itemClass} onClick={onSaveImage}>
        Save image as
      </button>
      <button type="button" role="menuitem" className={itemClass} onClick={onCopyImage}>
        Copy image
      </button>
    </div>
  );
}
