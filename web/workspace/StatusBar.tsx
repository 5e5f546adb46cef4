"use client";
// Placeholder: the status line's content comes with the import issue.
export function StatusBar() {
  return <footer className="h-6 border-t" />;
}
