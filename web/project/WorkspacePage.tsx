"use client";
import { AppShell } from "@/shell/AppShell";

export default function WorkspacePage() {
  return <AppShell>Workspace</AppShell>;
}
