"use client";
import { AppShell } from "@/shell/AppShell";

export default function PartLibraryPage() {
  return <AppShell>Components Library</AppShell>;
}
