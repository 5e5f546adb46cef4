// The desktop host on GTK and WebKitGTK: what the program's entry point calls.
#pragma once

namespace tobrisk {

/// Start-up: the library handle, the application context, the main window and the event loop.
/// Returns the process's exit status: 0 after the window closed, 101 when start-up failed (the
/// message went to standard error).
int run_application();

}  // namespace tobrisk
