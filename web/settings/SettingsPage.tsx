"use client";
import { AppShell } from "@/shell/AppShell";

export default function SettingsPage() {
  return <AppShell>Settings</AppShell>;
}
