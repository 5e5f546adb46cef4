// The floors of the desktop benchmark: the least a program on the same GTK and WebKitGTK does to
// show a page. One undecorated window of the program's size, one web view, a one-line page. It
// prints, as desktop_bench.sh reads them from the real program:
//   sample desktop-floor-first-paint <s> s         from TOBRISK_BENCH_LAUNCHED_MS to the page's first paint
//   sample desktop-floor-<process>-resident-memory <MB> MB   each process, once the page has settled
//   sample desktop-floor-web-process-anonymous-memory <MB> MB  of the web process's, its anonymous pages
// and "mark desktop-floor <milestone> <ms from the launch>" records for the run logs.
//
// With TOBRISK_BENCH_SERVE=<folder> it is the framework floor instead: the least page of the web
// application's own framework (web/bench/framework-floor, a static export as the application's
// pages are), served from that folder under a scheme of its own as the program serves its pages.
// Its records are named "desktop-framework-floor-...", and "desktop-framework-floor-ready" is
// when its one button has hydrated, as Home is ready once its menu bar has.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "process_figures.h"

namespace {

double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }
double g_launched_ms = 0;
constexpr guint kSettleMs = 500;  // as the program's own figures wait on Home
std::string g_served;             // the framework floor's folder, or empty
std::string g_prefix = "desktop-floor";

// The same reading of the page's first paint (Unix ms, or 0 before it) as the program's benchmark,
// when the page's navigation started, and when its button hydrated (0 before it, or without
// one): "<first paint> <navigation start> <ready>".
const char* const kFirstPaint = R"JS((function () {
  var e = performance.getEntriesByName("first-contentful-paint")[0] || performance.getEntriesByName("first-paint")[0];
  return (e ? performance.timeOrigin + e.startTime : 0) + " " + performance.timeOrigin + " " + (window.__floorReadyAt || 0); })())JS";

// Watches for the framework floor's button to hydrate, once a frame, as the program's benchmark
// watches Home's menu bar.
const char* const kReadyWatch = R"JS((function () {
  function check() {
    var button = document.querySelector("button");
    if (button && Object.keys(button).some(function (k) { return k.indexOf("__reactProps$") === 0; })) {
      window.__floorReadyAt = performance.timeOrigin + performance.now();
      return;
    }
    requestAnimationFrame(check);
  }
  requestAnimationFrame(check);
})();)JS";

const char* mime_type_of(const std::string& path) {
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},   {".woff2", "font/woff2"},
        {".svg", "image/svg+xml"}, {".txt", "text/plain"},  {".ico", "image/x-icon"}, {".json", "application/json"}};
    for (const auto& [ending, type] : kTypes) {
        if (path.ends_with(ending)) return type;
    }
    return "application/octet-stream";
}

// The framework floor's files, from its folder; no path leaves it.
void on_floor_request(WebKitURISchemeRequest* request, gpointer) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") path = "/index.html";
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (path.front() != '/' || path.find("..") != std::string::npos ||
        !g_file_get_contents((g_served + path).c_str(), &contents, &length, &error)) {
        if (!error) error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such file: %s", path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(length), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(length), mime_type_of(path));
    g_object_unref(stream);
}

gboolean poll_first_paint(gpointer view);

void on_first_paint_read(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    double painted = 0, navigation = 0, ready = 0;
    if (value && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        std::sscanf(text, "%lf %lf %lf", &painted, &navigation, &ready);
        g_free(text);
    }
    if (value) g_object_unref(value);
    if (painted <= 0 || (!g_served.empty() && ready <= 0)) {
        g_timeout_add(16, poll_first_paint, view);  // once a frame until the page has painted
        return;
    }
    const char* prefix = g_prefix.c_str();
    std::printf("mark %s navigation-start %.1f\n", prefix, navigation - g_launched_ms);
    std::printf("sample %s-first-paint %.6f s\n", prefix, (painted - g_launched_ms) / 1000.0);
    if (!g_served.empty()) std::printf("sample %s-ready %.6f s\n", prefix, (ready - g_launched_ms) / 1000.0);
    std::fflush(stdout);
    g_timeout_add(kSettleMs, [](gpointer) -> gboolean {
        tobrisk::bench::print_resident_memory(g_prefix);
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
    if (const char* served = g_getenv("TOBRISK_BENCH_SERVE"); served && *served) {
        g_served = served;
        g_prefix = "desktop-framework-floor";
    }
    std::printf("mark %s gtk-initialised %.1f\n", g_prefix.c_str(), now_ms() - g_launched_ms);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
    GtkWidget* web = webkit_web_view_new();
    if (!g_served.empty()) {
        // As the program registers its own scheme: secure, and open to the page's font requests.
        WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(web));
        webkit_web_context_register_uri_scheme(context, "floor", on_floor_request, nullptr, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");
        WebKitUserScript* watch = webkit_user_script_new(kReadyWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(web)), watch);
        webkit_user_script_unref(watch);
    }
    gtk_container_add(GTK_CONTAINER(window), web);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    if (g_served.empty()) webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), "<p>Tobrisk</p>", nullptr);
    else webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), "floor://app/");
    g_timeout_add(16, poll_first_paint, web);
    gtk_main();
    return 0;
}
