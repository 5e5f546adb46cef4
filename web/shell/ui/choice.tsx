"use client";
// The select over text values the library pages, the export dialogs and the property panel share,
// on Base UI's select: a module of its own, so views without one do not load it.
import { Select } from "@base-ui/react/select";
import { Check, ChevronDown } from "lucide-react";
import { twMerge } from "tailwind-merge";

export interface ChoiceOption {
  value: string;
  label: string;
}

/** A select over text values; `placeholder` shows while nothing is chosen. */
export function Choice({
  id,
  value,
  options,
  placeholder,
  onChange,
  className,
  ariaLabel,
  disabled,
}: {
  id?: string;
  value: string | null;
  options: ChoiceOption[];
  placeholder?: string;
  onChange: (value: string) => void;
  className?: string;
  ariaLabel?: string;
  disabled?: boolean;
}) {
  const labels = new Map(options.map((o) => [o.value, o.label]));
  return (
    <Select.Root value={value} disabled={disabled} onValueChange={(v) => v !== null && onChange(v as string)}>
      <Select.Trigger
        id={id}
        aria-label={ariaLabel}
        className={twMerge(
          "flex h-8 w-full items-center justify-between gap-2 rounded-md border border-neutral-500/40 px-2.5 text-sm",
          "focus:border-blue-500 focus:outline-none data-[disabled]:opacity-50",
          className,
        )}
      >
        <Select.Value>
          {(v: string | null) =>
            v === null ? <span className="text-muted-foreground">{placeholder}</span> : (labels.get(v) ?? v)
          }
        </Select.Value>
        <Select.Icon>
          <ChevronDown size={14} className="text-muted-foreground" />
        </Select.Icon>
      </Select.Trigger>
      <Select.Portal>
        <Select.Positioner className="z-[60]" sideOffset={4} alignItemWithTrigger={false}>
          <Select.Popup className="max-h-72 min-w-[var(--anchor-width)] overflow-y-auto rounded-md border border-neutral-500/30 bg-[var(--background)] p-1 text-sm text-[var(--foreground)] shadow-xl">
            {options.map((o) => (
              <Select.Item
                key={o.value}
                value={o.value}
                className="flex cursor-default items-center gap-2 rounded px-2 py-1.5 outline-none select-none data-[highlighted]:bg-primary data-[highlighted]:text-primary-foreground"
              >
                <Select.ItemIndicator className="w-3">
                  <Check size={12} />
                </Select.ItemIndicator>
                <Select.ItemText>{o.label}</Select.ItemText>
              </Select.Item>
            ))}
          </Select.Popup>
        </Select.Positioner>
      </Select.Portal>
    </Select.Root>
  );
}
