"use client";
// The colour-mode picker in the 2D view's bottom-left corner; its menu opens upwards.
import { Menu } from "@base-ui/react/menu";
import { Check, Flame, Layers, Zap, type LucideIcon } from "lucide-react";

import type { ColorMode } from "../geometry/heatmap";

export const COLOR_MODE_OPTIONS: { value: ColorMode; label: string; icon: LucideIcon }[] = [
  { value: "side", label: "Top/Bottom", icon: Layers },
  { value: "power", label: "Power", icon: Flame },
  { value: "powerDensity", label: "Power Density", icon: Zap },
];

export function ColorModeMenu({ mode, onChange }: { mode: ColorMode; onChange: (mode: ColorMode) => void }) {
  const current = COLOR_MODE_OPTIONS.find((o) => o.value === mode) ?? COLOR_MODE_OPTIONS[0];
  const Icon = current.icon;
  return (
    <Menu.Root>
      <Menu.Trigger
        aria-label="Color mode"
        className="flex h-7 items-center gap-1.5 rounded-md border border-neutral-400/60 bg-white px-2 text-xs font-medium text-neutral-800 shadow-sm hover:bg-neutral-100"
      >
        <Icon className="size-3.5" aria-hidden="true" />
        {current.label}
      </Menu.Trigger>
      <Menu.Portal>
        <Menu.Positioner className="z-50 outline-none" side="top" align="start" sideOffset={6}>
          <Menu.Popup className="w-[160px] rounded-md border bg-popover p-1 text-popover-foreground shadow-lg outline-none">
            <div className="px-1.5 py-1 text-[11px] text-[var(--muted-foreground)]">Color Mode</div>
            {COLOR_MODE_OPTIONS.map((option) => {
              const ItemIcon = option.icon;
              return (
                <Menu.Item
                  key={option.value}
                  onClick={() => onChange(option.value)}
                  className="flex min-h-7 cursor-default items-center gap-1.5 rounded-sm px-1.5 text-xs outline-none select-none data-highlighted:bg-accent data-highlighted:text-accent-foreground"
                >
                  <Check className={"size-3.5 " + (option.value === current.value ? "" : "invisible")} aria-hidden="true" />
                  <ItemIcon className="size-3.5" aria-hidden="true" />
                  {option.label}
                </Menu.Item>
              );
            })}
          </Menu.Popup>
        </Menu.Positioner>
      </Menu.Portal>
    </Menu.Root>
  );
}
