"use client";
import { usePathname, useRouter } from "next/navigation";

import { EDITION } from "@/shell/edition";
import { HELP_ROUTES } from "./routes";

/**
 * The help pages' own navigation. Entries change the route inside the application, so the
 * document, the global store and the project in it survive the move.
 */
export function HelpSectionNav() {
  const pathname = usePathname();
  const router = useRouter();
  return (
    <nav className="help-nav" aria-labelledby="help-nav-title">
      <h2 id="help-nav-title" className="help-nav-title">
        {EDITION.copy.helpSectionsTitle}
      </h2>
      <div className="help-nav-list">
        {HELP_ROUTES.map((route) => {
          // Exact comparison: "/help" must not light up on its sub-pages.
          const active = pathname === route.href;
          return (
            <button
              key={route.href}
              type="button"
              className="help-nav-item"
              aria-current={active ? "page" : undefined}
              onClick={() => router.push(route.href)}
            >
              {route.label}
              {active ? <span className="help-nav-dot" aria-hidden="true" /> : null}
            </button>
          );
        })}
      </div>
    </nav>
  );
}
