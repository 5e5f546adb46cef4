/** A store's `runBusy` for tests: `note(true)` when the job starts, `note(false)` once it settles. */
export function runBusyNoting(note: (busy: boolean) => void) {
  return async <T>(task: () => Promise<T>): Promise<T> => {
    note(true);
    try {
      return await task();
    } finally {
      note(false);
    }
  };
}
