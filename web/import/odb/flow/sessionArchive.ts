"use client";
// The ODB++ archive imported in this session. It lives beside the page, not in it, so a visit to
// another page keeps it for the exports; a reload (Clear) ends the session and with it the archive.
import { useSyncExternalStore } from "react";

let current: File | null = null;
const listeners = new Set<() => void>();

export function getSessionOdbArchive(): File | null {
  return current;
}

export function setSessionOdbArchive(file: File | null): void {
  if (file === current) return;
  current = file;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useSessionOdbArchive(): File | null {
  return useSyncExternalStore(subscribe, getSessionOdbArchive, () => null);
}
