// What the host and its web-process module agree on to hand a long byte reply to the page as a
// memory file: one copy into the page's heap, where a fetch from the application's scheme comes
// in 8 KiB pieces through the loader (some 25 MB/s).
#pragma once

namespace tobrisk::host {

/// The folder beside the program that holds the web-process module (WebKit loads every module
/// in it into each web process).
inline constexpr const char* kWebProcessModuleFolder = "web-process";

/// The user message the module sends with a byte reply's address (a string); the host answers
/// its size (a uint64) with the memory file holding its bytes, or a size of 0 and no file when
/// it holds no such reply or cannot make the file.
inline constexpr const char* kReplyBytesMessage = "tobrisk-reply-bytes";

/// The page's function, `(address, resolve, reject)`: `resolve` gets the reply's ArrayBuffer;
/// `reject` a text when it cannot be handed over this way (the page then fetches the address).
inline constexpr const char* kHandOverGlobal = "__TOBRISK_BYTES__";

/// The user message the host sends the page ahead of a command's answer with a file the page is
/// about to read (read_ahead_paths): its path (a string) and size (a uint64), and the file itself
/// opened read-only, which the module keeps until the page reads it, leaves, or lets a few
/// seconds pass.
inline constexpr const char* kReadAheadMessage = "tobrisk-read-ahead";

/// The page's function, `(path, peek)`: with `peek`, whether a read-ahead of `path` is held;
/// otherwise its bytes as an ArrayBuffer, taken (each once), or null when none is held.
inline constexpr const char* kReadAheadGlobal = "__TOBRISK_READ_AHEAD__";

/// The user message the host sends the page after a large message either way (a project saved,
/// a long reply): the page's copies of it are garbage now, and the module asks the page's script
/// engine to collect once the page has been quiet for a moment. No parameters; the answer is empty.
inline constexpr const char* kCollectGarbageMessage = "tobrisk-collect-garbage";

}  // namespace tobrisk::host
