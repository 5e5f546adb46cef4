// Where the tests find their fixture files: the repository's tests/fixtures, or the folder that
// TOBRISK_FIXTURES names (a run against other copies of the same files).
import path from "node:path";

const REPOSITORY_ROOT = path.resolve(import.meta.dirname, "../..");

/** A path below the fixtures folder; with no parts, the folder itself. */
export function fixturePath(...parts: string[]): string {
  return path.join(process.env.TOBRISK_FIXTURES ?? path.join(REPOSITORY_ROOT, "tests", "fixtures"), ...parts);
}
