// Runs the input-latency probe (input_latency.cpp, named by TOBRISK_BENCH_PROBE) from a GTK
// program without blocking its main loop, which must keep running for the window to repaint:
// shared by the desktop benchmark's module and its floors, so both are measured the same way.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tobrisk::bench {

/// Where `widget`'s top-left corner is on the screen (the probe works in root coordinates).
inline std::pair<int, int> screen_origin(GtkWidget* widget) {
    int x = 0, y = 0;
    if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_get_origin(window, &x, &y);
    return {x, y};
}

/// Runs the probe with `args`; `done` gets its printed line, or "" when it could not run or
/// printed nothing.
inline void run_input_probe(const std::vector<std::string>& args, std::function<void(std::string)> done) {
    const char* probe = g_getenv("TOBRISK_BENCH_PROBE");
    if (!probe || !*probe) {
        done("");
        return;
    }
    std::vector<const char*> argv{probe};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* child = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!child) {
        g_printerr("input probe: %s\n", error->message);
        g_error_free(error);
        done("");
        return;
    }
    auto* callback = new std::function<void(std::string)>(std::move(done));
    g_subprocess_communicate_utf8_async(
        child, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* cb = static_cast<std::function<void(std::string)>*>(data);
            char* out = nullptr;
            std::string line;
            if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr) && out) {
                line = out;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            }
            g_free(out);
            g_object_unref(source);
            (*cb)(line);
            delete cb;
        },
        callback);
}

}  // namespace tobrisk::bench
