import type { ReactNode } from "react";

import { AppMenubar } from "@/shell/AppMenubar";
import { FrameStatusBar } from "@/shell/frameParts";
import { HelpSectionNav } from "./HelpSectionNav";
import "./help-frame.css";
import "./typeset.css";

/** The frame shared by the five help pages: menu bar, scrolling content beside the navigation, status bar. */
export function HelpLayout({ children }: { children: ReactNode }) {
  return (
    <div className="help-frame">
      <AppMenubar />
      <main className="help-main">
        <div className="help-container">
          <div className="help-grid">
            <aside className="help-aside">
              <HelpSectionNav />
            </aside>
            <div className="help-body">
              <article className="help-content typeset typeset-docs">{children}</article>
            </div>
          </div>
        </div>
      </main>
      <FrameStatusBar />
    </div>
  );
}
