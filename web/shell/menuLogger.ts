import { appendLog } from "./bridge";

export type LogLevel = "info" | "success" | "error";
export type AddLog = (message: string, level?: LogLevel) => void;

/**
 * The menu bar's logger: one console line, then the same message appended to the log file.
 * The log write is not awaited and its failure is reported nowhere.
 */
export const addMenuLog: AddLog = (message, level = "info") => {
  const line = `[${level}] ${message}`;
  if (level === "error") console.error(line);
  else if (level === "success") console.info(line);
  else console.log(line);
  appendLog(level, message).catch(() => {});
};
