/*
 * Waits on the GTK main loop for the program's web view to finish loading its page, then lets
 * callers run script in it and work through a queue of asynchronous steps. The poll started by
 * `when_page_shown` finds the view and keeps it in one global that `js` uses without a check, so
 * scripts may run only after `shown` has been called. A separate hook on widget mapping answers
 * file dialogs. Callbacks travel through the C interfaces as heap copies.
 */
#include "page_driver.h"

#include <errno.h>

#include <cstring>
#include <utility>

namespace tobrisk::desktop {
namespace {

// Borrowed: no reference is taken. `poll_page` sets it once and then never looks for the view
// again.
WebKitWebView* g_view = nullptr;

struct PageWait {
    std::function<void()> shown, timed_out;
    int polls = 0;
    bool asking = false, started = false;
};

// Finds a web view only where it is the direct child of a toplevel window. The list from GTK
// belongs to the caller but the windows in it do not, so just the list is freed.
WebKitWebView* find_view() {
    WebKitWebView* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l && !found; l = l->next) {
        if (!GTK_IS_BIN(l->data)) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (child && WEBKIT_IS_WEB_VIEW(child)) found = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(all);
    return found;
}

gboolean poll_page(gpointer data) {
    auto* wait = static_cast<PageWait*>(data);
    if (wait->started) return G_SOURCE_REMOVE;  // freed by the answer that started the steps
    // Ticks without a view or with a question pending count too: 240 ticks of 250 ms are 60 s, and
    // the next one gives up.
    if (++wait->polls > 240) {
        wait->timed_out();
        return G_SOURCE_REMOVE;
    }
    if (!g_view) {
        g_view = find_view();
        if (!g_view) return G_SOURCE_CONTINUE;
        webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(g_view), TRUE);
    }
    // One question at a time: without `asking`, a slow page would collect several pending scripts,
    // each able to report the page as shown.
    if (wait->asking || webkit_web_view_is_loading(g_view)) return G_SOURCE_CONTINUE;
    wait->asking = true;
    js(R"JS(return document.readyState === "complete" && document.body !== null && document.body.children.length > 0
              && typeof window.__TOBRISK_IPC__ === "object";)JS",
       [wait](std::optional<Json> r, std::string) {
           wait->asking = false;
           // An error or a false answer only clears `asking`, so the next tick asks again.
           if (wait->started || !r || *r != true) return;
           wait->started = true;
           wait->shown();
       });
    return G_SOURCE_CONTINUE;
}

// ---- Answering file dialogs ------------------------------------------------------------------

struct DialogAnswer {
    std::string path;
    std::function<void()> accepted;
};
DialogAnswer g_answer;  // for the next file dialog; an empty path leaves dialogs alone

struct PendingAnswer {
    GtkFileChooserDialog* dialog;
    DialogAnswer answer;
    int polls = 0;
};

// An open dialog selects its file only once the folder has loaded: accept when it has.
gboolean accept_when_selected(gpointer data) {
    auto* pending = static_cast<PendingAnswer*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->dialog);
    char* chosen = gtk_file_chooser_get_filename(chooser);
    const bool ready = chosen && pending->answer.path == chosen;
    g_free(chosen);
    // After 5000 polls 1 ms apart, at least five seconds, the dialog is accepted with whatever it
    // then shows.
    if (!ready && ++pending->polls < 5000) return G_SOURCE_CONTINUE;
    if (pending->answer.accepted) pending->answer.accepted();
    gtk_dialog_response(GTK_DIALOG(pending->dialog), GTK_RESPONSE_ACCEPT);
    g_object_unref(pending->dialog);
    delete pending;
    return G_SOURCE_REMOVE;
}

// Runs for every widget that is mapped, hence the filter; returning TRUE keeps the hook installed.
gboolean on_dialog_mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    GObject* widget = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!GTK_IS_FILE_CHOOSER_DIALOG(widget) || g_answer.path.empty()) return TRUE;
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
    // The exchange empties `g_answer`, so one answer serves one dialog. The reference keeps the
    // dialog valid until `accept_when_selected` drops it.
    auto* pending = new PendingAnswer{GTK_FILE_CHOOSER_DIALOG(g_object_ref(widget)), std::exchange(g_answer, {})};
    const std::string& path = pending->answer.path;
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
        char* folder = g_path_get_dirname(path.c_str());
        char* name = g_path_get_basename(path.c_str());
        gtk_file_chooser_set_current_folder(chooser, folder);
        gtk_file_chooser_set_current_name(chooser, name);
        g_free(folder);
        g_free(name);
    } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
    g_timeout_add(1, accept_when_selected, pending);
    return TRUE;
}

}  // namespace

void answer_next_file_dialog(std::string path, std::function<void()> accepted) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // The widget class registers its signals when first used.
        g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
        g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_dialog_mapped, nullptr, nullptr);
    }
    // Replaces an answer that no dialog has used yet.
    g_answer = {std::move(path), std::move(accepted)};
}

WebKitWebView* view() { return g_view; }

std::string env(const char* name) {
    const char* v = g_getenv(name);
    return v ? v : "";
}

std::deque<Step>& steps() {
    static std::deque<Step> queue;
    return queue;
}

// The step leaves the queue before it runs, so it may add steps itself. Its `Next` goes through an
// idle callback, which keeps a long queue from nesting calls on the stack. A step that never calls
// `Next` ends the run there.
void run_next() {
    if (steps().empty()) return;
    Step step = std::move(steps().front());
    steps().pop_front();
    step([] { g_idle_add([](gpointer) -> gboolean { run_next(); return G_SOURCE_REMOVE; }, nullptr); });
}

void after_ms(guint ms, Next next) {
    auto* held = new Next(std::move(next));
    g_timeout_add(ms, [](gpointer p) -> gboolean {
        auto* n = static_cast<Next*>(p);
        (*n)();
        delete n;
        return G_SOURCE_REMOVE;
    }, held);
}

// `done` runs once, later, from the main loop. A script that throws or rejects gives no value and
// the error's text.
void js(const std::string& body, JsDone done) {
    auto* held = new JsDone(std::move(done));
    webkit_web_view_call_async_javascript_function(
        g_view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer p) {
            auto* cb = static_cast<JsDone*>(p);
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), res, &error);
            if (!value) {
                (*cb)(std::nullopt, error ? error->message : "no result");
                g_clear_error(&error);
            } else {
                // Parsing is told not to throw, since an exception must not pass through GLib's C
                // frames.
                char* text = jsc_value_to_json(value, 0);
                (*cb)(text ? Json::parse(text, nullptr, false) : Json(), "");
                g_free(text);
                g_object_unref(value);
            }
            delete cb;
        },
        held);
}

void close_main_window() {
    js(R"JS(window.__TOBRISK_IPC__.invoke("plugin:window|close", { label: "main" }); return true;)JS",
       [](std::optional<Json>, std::string) {});
}

void when_page_shown(std::function<void()> shown, std::function<void()> timed_out) {
    // GTK_MODULES reaches WebKit's own helper processes too; only the program has the window.
    if (std::strncmp(program_invocation_short_name, "WebKit", 6) == 0) return;
    // Lives as long as the process: the poll and a late answer may both still refer to it.
    auto* wait = new PageWait{std::move(shown), std::move(timed_out)};
    g_timeout_add(250, poll_page, wait);
}

}  // namespace tobrisk::desktop

extern "C" {

// GTK unloads a module after gtk_module_init unless it is made resident; its timers outlive that.
G_MODULE_EXPORT const gchar* g_module_check_init(GModule* module) {
    g_module_make_resident(module);
    return nullptr;
}

}
