// What the GTK modules that drive the real program (the smoke test, the desktop benchmark) share:
// finding the main window's web view once its page is shown, running script in the page, and a
// queue of asynchronous steps. Loaded through GTK_MODULES, so the program carries no test hooks;
// the module entry point that keeps a module loaded is here too, and each module defines only
// gtk_module_init.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace tobrisk::desktop {

using Json = nlohmann::json;
using Next = std::function<void()>;
using Step = std::function<void(Next)>;

/// The main window's web view (null until the page is shown).
WebKitWebView* view();

/// An environment variable, or "" when it is not set.
std::string env(const char* name);

/// The steps still to run; `run_next` takes the first, and its `Next` runs the one after it.
std::deque<Step>& steps();
void run_next();

/// Calls `next` once after `ms` milliseconds on the main loop.
void after_ms(guint ms, Next next);

/// Runs an async function body in the page; `done` gets its JSON result, or nothing and the
/// error text.
using JsDone = std::function<void(std::optional<Json>, std::string)>;
void js(const std::string& body, JsDone done);

/// Answers the next file dialog that opens with `path` as a user would: an open dialog selects
/// the file, a save dialog takes its folder and name; it is accepted as soon as it shows them,
/// and `accepted` runs just before. An empty path leaves dialogs alone.
void answer_next_file_dialog(std::string path, std::function<void()> accepted = {});

/// Asks the page's bridge to close the main window (the program then ends).
void close_main_window();

/// Polls until the main window's page has loaded, rendered something and has the bridge global,
/// then calls `shown` once; after 60 s without it calls `timed_out` instead. Call from
/// gtk_module_init; in WebKit's helper processes, which load the module too, it does nothing.
void when_page_shown(std::function<void()> shown, std::function<void()> timed_out);

}  // namespace tobrisk::desktop
