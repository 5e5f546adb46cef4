"use client";
import { AppShell } from "@/shell/AppShell";

export default function MaterialLibraryPage() {
  return <AppShell>Material Library</AppShell>;
}
