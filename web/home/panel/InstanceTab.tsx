"use client";
// The Instance tab: where the primary component sits, and the power, own height and flags of
// every selected component.
import type { ComponentInstance, PartDefinition } from "@/project/types";

import { CheckField, ReadOnlyField, TextField } from "./panelFields";
import type { PanelForm } from "./panelForm";
import { formatFixed } from "./valueReaders";

export function InstanceTab({
  idPrefix,
  form,
  mixedPower,
  primary,
  part,
  onPowerChange,
  onHeightChange,
  onFlagChange,
}: {
  idPrefix: string;
  form: PanelForm;
  mixedPower: boolean;
  primary: ComponentInstance;
  part: PartDefinition | null;
  onPowerChange: (text: string) => void;
  onHeightChange: (text: string) => void;
  onFlagChange: (flag: "active" | "visible", value: boolean) => void;
}) {
  return (
    <div className="flex flex-col gap-3">
      <div className="grid grid-cols-2 gap-x-3 gap-y-2">
        <ReadOnlyField label="Reference" value={primary.refDes} />
        <ReadOnlyField label="Part Number" value={part?.partNumber || "-"} />
        <ReadOnlyField label="Side" value={primary.side || "-"} />
        <ReadOnlyField label="Rotation (deg)" value={formatFixed(primary.rotation, 3)} />
        <ReadOnlyField label="X (mm)" value={formatFixed(primary.x, 6)} />
        <ReadOnlyField label="Y (mm)" value={formatFixed(primary.y, 6)} />
      </div>
      <TextField
        id={`${idPrefix}-power`}
        label={mixedPower ? "Power Dissipation (W) (Mixed)" : "Power Dissipation (W)"}
        placeholder={mixedPower ? "Mixed" : "0.0"}
        value={form.power}
        onChange={onPowerChange}
      />
      {/* The component's own height: empty, the body takes the part's (the Part tab's field). */}
      <TextField
        id={`${idPrefix}-ownHeight`}
        label="Height (mm)"
        placeholder={typeof part?.heightMm === "number" && Number.isFinite(part.heightMm) ? `Part: ${part.heightMm.toFixed(3)}` : "Part's height"}
        value={form.ownHeight}
        onChange={onHeightChange}
      />
      <div className="flex gap-4">
        <CheckField id={`${idPrefix}-active`} label="Active" checked={form.active} onChange={(v) => onFlagChange("active", v)} />
        <CheckField id={`${idPrefix}-visible`} label="Visible" checked={form.visible} onChange={(v) => onFlagChange("visible", v)} />
      </div>
    </div>
  );
}
