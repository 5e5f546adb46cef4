"use client";
// The heat-map scale in the 2D view's top-right corner; either bound can be typed in.
import { useEffect, useState, type KeyboardEvent } from "react";

import { formatLegendValue, heatColor, LEGEND_SCALES, parseLegendRange, type ColorMode } from "../geometry/heatmap";

export interface HeatmapLegendProps {
  mode: ColorMode;
  powerMin: number;
  powerMax: number;
  powerCount: number;
  densityMin: number;
  densityMax: number;
  densityCount: number;
  onPowerRangeChange: (min: number, max: number) => void;
  onDensityRangeChange: (min: number, max: number) => void;
}

// The bar shows the very colours the fills use, bottom (minimum) to top (maximum).
const GRADIENT = `linear-gradient(to top, ${heatColor(0, 0, 1)}, ${heatColor(0.5, 0, 1)}, ${heatColor(1, 0, 1)})`;

type Bound = "min" | "max";

export function HeatmapLegend(props: HeatmapLegendProps) {
  const { mode } = props;
  const byPower = mode === "power";
  const scale = LEGEND_SCALES[byPower ? "power" : "powerDensity"];
  const min = byPower ? props.powerMin : props.densityMin;
  const max = byPower ? props.powerMax : props.densityMax;
  const count = byPower ? props.powerCount : props.densityCount;
  const onRange = byPower ? props.onPowerRangeChange : props.onDensityRangeChange;

  const formattedMin = formatLegendValue(min * scale.displayScale);
  const formattedMax = formatLegendValue(max * scale.displayScale);
  const [minText, setMinText] = useState(formattedMin);
  const [maxText, setMaxText] = useState(formattedMax);
  const [editing, setEditing] = useState<Bound | null>(null);

  useEffect(() => {
    setMinText(formattedMin);
    setMaxText(formattedMax);
  }, [formattedMin, formattedMax, mode]);

  const restore = () => {
    setMinText(formattedMin);
    setMaxText(formattedMax);
    setEditing(null);
  };

  const commit = () => {
    const range = parseLegendRange(minText, maxText, scale.displayScale);
    if (!range) {
      restore();
      return;
    }
    onRange(range.min, range.max);
    setEditing(null);
  };

  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") commit();
    else if (e.key === "Escape") restore();
  };

  const value = (bound: Bound) => {
    const text = bound === "min" ? minText : maxText;
    if (count === 0) return <span className="text-[11px] tabular-nums">N/A</span>;
    if (editing === bound) {
      return (
        <input
          autoFocus
          aria-label={bound === "min" ? "Legend minimum" : "Legend maximum"}
          value={text}
          onChange={(e) => (bound === "min" ? setMinText : setMaxText)(e.target.value)}
          onBlur={commit}
          onKeyDown={onKey}
          className="w-[52px] rounded border border-neutral-400 bg-white px-0.5 text-[11px] tabular-nums text-neutral-900"
        />
      );
    }
    return (
      <button type="button" title="Click to edit" onClick={() => setEditing(bound)} className="text-left text-[11px] tabular-nums hover:underline">
        {text}
      </button>
    );
  };

  return (
    <div aria-label="Heat map legend" role="group" className="w-[96px] rounded-md bg-white/90 p-2 text-neutral-900 shadow-md">
      <div className="mb-1.5 text-[11px] leading-tight font-semibold">{`${scale.label} (${scale.unit})`}</div>
      <div className="flex gap-1.5">
        <div className="h-[144px] w-3 shrink-0 rounded-sm" style={{ backgroundImage: GRADIENT }} />
        <div className="flex min-w-0 flex-col justify-between">
          {value("max")}
          {value("min")}
        </div>
      </div>
    </div>
  );
}
