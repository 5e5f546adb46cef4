// How counts are written for the user: the status line's components, selection and library size.
export const formatCount = (n: number) => n.toLocaleString();

/**
 * Formats one count, so the engine's number formats are loaded (10-20 ms the first time in a
 * session) while the page is idle rather than in the frame that first shows a board's count. The
 * imports call it while their dialog is open or their worker parses: at start it would hold up
 * Home's first usable frame instead.
 */
export function warmCountFormat(): void {
  formatCount(0);
}
