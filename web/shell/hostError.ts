// The one way a native command fails on the page.
import { errorText } from "./errorText";

/**
 * A command's failure: the host refused it (its text, or a coded object such as the update
 * check's), the transport lost it, or the reply had the wrong shape. `message` is the host's
 * text; `failure` is the value as the host sent it.
 */
export class HostError extends Error {
  readonly command: string;
  /** The host's failure value as it came; for a reply of the wrong shape, the text saying so. */
  readonly failure: unknown;

  constructor(command: string, failure: unknown) {
    super(errorText(failure));
    this.name = "HostError";
    this.command = command;
    this.failure = failure;
  }

  /** A reply of the wrong shape: the command's failure, naming the command. */
  static wrongShape(command: string): HostError {
    return new HostError(command, `The host answered ${command} with a reply of the wrong shape`);
  }

  /**
   * The failure as its text, as the pages have always shown a command's failure: the host's own
   * text, not "HostError: …"; a transport's exception with its name, as before.
   */
  override toString(): string {
    return this.failure instanceof Error ? String(this.failure) : this.message;
  }
}
