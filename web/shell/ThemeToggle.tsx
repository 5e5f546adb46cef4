"use client";
import { Tooltip } from "@base-ui/react/tooltip";
import { Moon, Sun } from "lucide-react";
import { useTheme } from "next-themes";
import { useEffect, useState } from "react";

import { BarTooltip } from "./WindowControls";

/** The light and dark switch. Until it has mounted its markup never depends on the stored theme. */
export function ThemeToggle() {
  const { resolvedTheme, setTheme } = useTheme();
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);

  const isLight = mounted && resolvedTheme === "light";
  const label = !mounted ? "Toggle theme" : isLight ? "Switch to dark theme" : "Switch to light theme";
  const tooltip = !mounted ? "Toggle theme" : isLight ? "Dark theme" : "Light theme";
  const icon = !mounted ? (
    <Sun className="size-4 opacity-0" aria-hidden />
  ) : isLight ? (
    <Moon className="size-4" aria-hidden />
  ) : (
    <Sun className="size-4" aria-hidden />
  );

  return (
    <Tooltip.Root>
      <Tooltip.Trigger
        render={
          <button
            type="button"
            aria-label={label}
            onClick={() => setTheme(resolvedTheme === "light" ? "dark" : "light")}
            className="inline-flex size-7 items-center justify-center rounded-md text-foreground transition-colors hover:bg-accent focus-visible:outline-2"
          />
        }
      >
        {icon}
      </Tooltip.Trigger>
      <BarTooltip>{tooltip}</BarTooltip>
    </Tooltip.Root>
  );
}
