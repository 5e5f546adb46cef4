"use client";
import { AppShell } from "@/shell/AppShell";

export default function HomePage() {
  return <AppShell>Tobrisk</AppShell>;
}
