// The floor of the desktop benchmark: the least a program on the same GTK and WebKitGTK does to
// show a page. One undecorated window of the program's size, one web view, a one-line page. It
// prints, as desktop_bench.sh reads them from the real program:
//   sample desktop-floor-first-paint <s> s         from TOBRISK_BENCH_LAUNCHED_MS to the page's first paint
//   sample desktop-floor-<process>-resident-memory <MB> MB   each process, once the page has settled
//   sample desktop-floor-web-process-anonymous-memory <MB> MB  of the web process's, its anonymous pages
// and "mark desktop-floor <milestone> <ms from the launch>" records for the run logs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

#include "process_figures.h"

namespace {

double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }
double g_launched_ms = 0;
constexpr guint kSettleMs = 500;  // as the program's own figures wait on Home

// The same reading of the page's first paint (Unix ms, or 0 before it) as the program's benchmark,
// and when the page's navigation started: "<first paint> <navigation start>".
const char* const kFirstPaint = R"JS((function () {
  var e = performance.getEntriesByName("first-contentful-paint")[0] || performance.getEntriesByName("first-paint")[0];
  return (e ? performance.timeOrigin + e.startTime : 0) + " " + performance.timeOrigin; })())JS";

gboolean poll_first_paint(gpointer view);

void on_first_paint_read(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    double painted = 0, navigation = 0;
    if (value && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        std::sscanf(text, "%lf %lf", &painted, &navigation);
        g_free(text);
    }
    if (value) g_object_unref(value);
    if (painted <= 0) {
        g_timeout_add(16, poll_first_paint, view);  // once a frame until the page has painted
        return;
    }
    std::printf("mark desktop-floor navigation-start %.1f\n", navigation - g_launched_ms);
    std::printf("sample desktop-floor-first-paint %.6f s\n", (painted - g_launched_ms) / 1000.0);
    std::fflush(stdout);
    g_timeout_add(kSettleMs, [](gpointer) -> gboolean {
        tobrisk::bench::print_resident_memory("desktop-floor");
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }, nullptr);
}

gboolean poll_first_paint(gpointer view) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kFirstPaint, -1, nullptr, nullptr, nullptr,
                                        on_first_paint_read, nullptr);
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    const char* launched = g_getenv("TOBRISK_BENCH_LAUNCHED_MS");
    g_launched_ms = launched ? std::atof(launched) : 0;
    if (g_launched_ms <= 0) g_launched_ms = now_ms();
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "bare web view: cannot open the display\n");
        return 1;
    }
    std::printf("mark desktop-floor gtk-initialised %.1f\n", now_ms() - g_launched_ms);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
    GtkWidget* web = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), web);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), "<p>Tobrisk</p>", nullptr);
    g_timeout_add(16, poll_first_paint, web);
    gtk_main();
    return 0;
}
