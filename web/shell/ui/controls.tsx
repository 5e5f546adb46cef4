"use client";
// The small set of controls the pages and their dialogs share, on Base UI primitives.
import { Pencil, Trash2 } from "lucide-react";
import type { ComponentPropsWithRef, InputHTMLAttributes, ReactNode } from "react";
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
}: ComponentPropsWithRef<"button"> & { variant?: Variant }) {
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
