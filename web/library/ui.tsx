"use client";
// The small set of controls both library pages share, on Base UI primitives.
import { Pencil, Trash2 } from "lucide-react";
import { Select } from "@base-ui/react/select";
import { Check, ChevronDown } from "lucide-react";
import type { ButtonHTMLAttributes, InputHTMLAttributes, ReactNode } from "react";
import { twMerge } from "tailwind-merge";

type Variant = "primary" | "outline" | "ghost" | "danger";

const VARIANTS: Record<Variant, string> = {
  primary: "bg-primary text-primary-foreground hover:brightness-90 disabled:bg-primary/50",
  outline: "border border-neutral-500/40 hover:bg-neutral-500/15",
  ghost: "hover:bg-neutral-500/15",
  danger: "text-destructive hover:bg-destructive hover:text-background",
};

export function Button({
  variant = "outline",
  className,
  ...props
}: ButtonHTMLAttributes<HTMLButtonElement> & { variant?: Variant }) {
  return (
    <button
      type="button"
      {...props}
      className={twMerge(
        "inline-flex h-8 items-center justify-center gap-1.5 rounded-md px-3 text-sm font-medium whitespace-nowrap",
        "transition-colors focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:outline-none",
        "disabled:cursor-not-allowed disabled:opacity-50",
        VARIANTS[variant],
        className,
      )}
    />
  );
}

/** A square icon button; `title` doubles as its accessible name. */
export function IconButton({ title, className, variant = "ghost", ...props }: Parameters<typeof Button>[0]) {
  return <Button title={title} aria-label={title} variant={variant} className={twMerge("w-8 px-0", className)} {...props} />;
}

export function TextInput({ className, ...props }: InputHTMLAttributes<HTMLInputElement>) {
  return (
    <input
      {...props}
      className={twMerge(
        "h-8 w-full rounded-md border border-neutral-500/40 bg-transparent px-2.5 text-sm",
        "placeholder:text-muted-foreground focus:border-blue-500 focus:outline-none disabled:opacity-50",
        className,
      )}
    />
  );
}

export function FormField({
  label,
  htmlFor,
  wide,
  children,
}: {
  label: string;
  htmlFor?: string;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <div className={twMerge("flex min-w-0 flex-col gap-1", wide && "col-span-2")}>
      <label htmlFor={htmlFor} className="text-xs font-medium text-muted-foreground">
        {label}
      </label>
      {children}
    </div>
  );
}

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

/** The Edit and Delete buttons at the end of a table row. */
export function RowActions({ onEdit, onDelete }: { onEdit: () => void; onDelete: () => void }) {
  return (
    <td className="px-3 py-1 text-right whitespace-nowrap">
      <IconButton title="Edit" onClick={onEdit}>
        <Pencil size={14} />
      </IconButton>
      <IconButton title="Delete" variant="danger" onClick={onDelete}>
        <Trash2 size={14} />
      </IconButton>
    </td>
  );
}
