"use client";
// Small labelled controls of the property panel.
import type { InputHTMLAttributes, ReactNode } from "react";

import { cn } from "@/shell/cn";

export function FieldLabel({ htmlFor, children }: { htmlFor?: string; children: ReactNode }) {
  return (
    <label htmlFor={htmlFor} className="text-[11px] font-medium text-[var(--muted-foreground)]">
      {children}
    </label>
  );
}

export function PanelInput({ className, ...props }: InputHTMLAttributes<HTMLInputElement>) {
  return (
    <input
      type="text"
      {...props}
      className={cn(
        "h-7 w-full min-w-0 rounded-md border border-[var(--border)] bg-transparent px-2 text-xs",
        "placeholder:text-[var(--muted-foreground)] focus:border-blue-500 focus:outline-none disabled:opacity-50",
        className,
      )}
    />
  );
}

export function TextField({
  id,
  label,
  value,
  onChange,
  placeholder,
  disabled,
  children,
}: {
  id: string;
  label: string;
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
  disabled?: boolean;
  children?: ReactNode;
}) {
  return (
    <div className="flex min-w-0 flex-col gap-1">
      <FieldLabel htmlFor={id}>{label}</FieldLabel>
      <div className="flex items-center gap-1">
        <PanelInput id={id} value={value} placeholder={placeholder} disabled={disabled} onChange={(e) => onChange(e.target.value)} />
        {children}
      </div>
    </div>
  );
}

export function ReadOnlyField({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex min-w-0 flex-col gap-1">
      <span className="text-[11px] font-medium text-[var(--muted-foreground)]">{label}</span>
      <span className="truncate text-xs tabular-nums" title={value} aria-label={label}>
        {value}
      </span>
    </div>
  );
}

export function CheckField({ id, label, checked, onChange }: { id: string; label: string; checked: boolean; onChange: (checked: boolean) => void }) {
  return (
    <label htmlFor={id} className="flex items-center gap-2 text-xs">
      <input id={id} type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} className="size-3.5 accent-emerald-600" />
      {label}
    </label>
  );
}
