// Building blocks of the help pages' content. All are plain server-renderable components.
import type { ReactNode } from "react";

import { EDITION } from "@/shell/edition";

export interface HelpSection {
  title: string;
  body: ReactNode;
}

/**
 * A page's sections in order. With `numbered`, each heading carries its position ("1. …"), so the
 * numbers follow the list and can never skip or repeat.
 */
export function Sections({ sections, numbered = false }: { sections: readonly HelpSection[]; numbered?: boolean }) {
  return (
    <>
      {sections.map((section, index) => (
        <section key={section.title}>
          <h2>{numbered ? `${index + 1}. ${section.title}` : section.title}</h2>
          {section.body}
        </section>
      ))}
    </>
  );
}

export function PageTitle({ children }: { children: ReactNode }) {
  return <h1>{children}</h1>;
}

export function Subsection({ title, children }: { title: string; children: ReactNode }) {
  return (
    <>
      <h3>{title}</h3>
      {children}
    </>
  );
}

export function Lead({ children }: { children: ReactNode }) {
  return <p className="help-lead">{children}</p>;
}

/** A list item that opens with a bold lead-in, an em dash, then its explanation. */
export function LeadItem({ lead, children }: { lead: ReactNode; children: ReactNode }) {
  return (
    <li>
      <strong>{lead}</strong> — {children}
    </li>
  );
}

/** A menu path such as "File > Save Project...". */
export function Menu({ children }: { children: string }) {
  return <strong>{children}</strong>;
}

export function Code({ children }: { children: ReactNode }) {
  return <code>{children}</code>;
}

/** A plain link: the target loads as a new document. */
export function HelpLink({ href, children }: { href: string; children: ReactNode }) {
  return <a href={href}>{children}</a>;
}

export function Steps({ children }: { children: ReactNode }) {
  return <div className="not-typeset help-steps">{children}</div>;
}

export function StepCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="help-card">
      <h4>{title}</h4>
      <div className="help-card-body">{children}</div>
    </div>
  );
}

export function Callout({
  tone = "note",
  title,
  children,
}: {
  tone?: "note" | "warning";
  title?: string;
  children: ReactNode;
}) {
  return (
    <div
      className={`not-typeset help-card help-callout help-callout-${tone}`}
      role="note"
    >
      {title ? <p className="help-callout-title">{title}</p> : null}
      <div className="help-card-body">{children}</div>
    </div>
  );
}

export function DataTable({ head, rows }: { head: readonly ReactNode[]; rows: readonly (readonly ReactNode[])[] }) {
  return (
    <div className="help-table-wrap">
      <table>
        <thead>
          <tr>
            {head.map((cell, i) => (
              <th key={i} scope="col">
                {cell}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {rows.map((row, r) => (
            <tr key={r}>
              {row.map((cell, c) => (
                <td key={c}>{cell}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

/** Action and key side by side, headed by the shared shortcut column texts. */
export function ShortcutTable({ rows }: { rows: readonly (readonly [string, string])[] }) {
  return (
    <div className="not-typeset help-shortcuts">
      <table>
        <thead>
          <tr>
            <th scope="col">{EDITION.copy.shortcutAction}</th>
            <th scope="col">{EDITION.copy.shortcutKey}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map(([action, key]) => (
            <tr key={action}>
              <td>{action}</td>
              <td>{key}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export const WORKFLOW_DIAGRAM = "/help/tobrisk-workflow.svg";

/** The animated workflow diagram; embedded as its own SVG document so its animation runs. */
export function WorkflowFigure() {
  return (
    <figure className="not-typeset help-workflow">
      <div className="help-workflow-scroll">
        <span className="help-workflow-frame">
          <object
            className="help-workflow-object"
            type="image/svg+xml"
            data={WORKFLOW_DIAGRAM}
            aria-label="Tobrisk workflow from IDF and ODB++ import through Core to thermal simulation exports"
          />
        </span>
      </div>
      <figcaption className="help-workflow-caption">Import → Core → Exports.</figcaption>
    </figure>
  );
}
