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
//
// With TOBRISK_BENCH_FLOOR_PAGE=menu or canvas it is an input floor: once its page has painted, it
// runs the input-latency probe (input_probe.h) on that page as the benchmark runs it on the
// program, kInputRepeats times, and prints each figure:
//   sample desktop-floor-menu-open <s> s       a button that shows a 250 x 200 panel on pointerdown
//   sample desktop-floor-pane-switch <s> s     a button that shows the other of two canvases of
//                                              10,000 rectangles, each drawn once, where the
//                                              program's board view is (956 x 680): a tab switch
//                                              of the same stack that draws nothing
//   sample desktop-floor-canvas-wheel <s> s    one wheel step of a window-sized canvas of 10,000
//                                              rectangles, redrawn whole on each step
//   sample desktop-floor-canvas-drag <s> s     one middle-button drag step of the same canvas
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <vector>
#include <cstdlib>
#include <string>

#include "input_probe.h"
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

// The input floors' pages: nothing but what each interaction needs, drawn at once.
const char* const kMenuFloorPage =
    "<html><body style='margin:0;background:#111;color:#eee;font:14px sans-serif'>"
    "<button id=b style='position:absolute;left:40px;top:10px;width:40px;height:22px'>File</button>"
    "<div id=m style='display:none;position:absolute;left:20px;top:40px;width:250px;height:200px;background:#333'>"
    "<p>Import IDF...</p><p>Import ODB++...</p></div>"
    "<button id=t style='position:absolute;left:100px;top:10px;width:40px;height:22px'>3D</button>"
    "<canvas id=p0 width=956 height=680 style='position:absolute;left:410px;top:62px'></canvas>"
    "<canvas id=p1 width=956 height=680 style='position:absolute;left:410px;top:62px;visibility:hidden'></canvas>"
    "<script>b.onpointerdown=()=>{m.style.display=m.style.display=='none'?'block':'none'};"
    "[p0,p1].forEach((c,k)=>{const g=c.getContext('2d');g.fillStyle=k?'#dbe0eb':'#fff';g.fillRect(0,0,956,680);"
    "for(let i=0;i<10000;i++){g.fillStyle=i%2?'#e33':'#38f';g.fillRect(Math.random()*940,Math.random()*670,1+Math.random()*6,1+Math.random()*4)}});"
    "t.onpointerdown=()=>{const a=p0.style.visibility=='hidden';p0.style.visibility=a?'visible':'hidden';p1.style.visibility=a?'hidden':'visible'}"
    "</script></body></html>";
const char* const kCanvasFloorPage =
    "<html><body style='margin:0;overflow:hidden'><canvas id=c width=1366 height=768></canvas><script>"
    "const g=c.getContext('2d');const R=[];let s=1,px=0,py=0,lx=0,ly=0;"
    "for(let i=0;i<10000;i++)R.push([Math.random()*300,Math.random()*200,1+Math.random()*6,1+Math.random()*4,i%2]);"
    "function draw(){g.setTransform(1,0,0,1,0,0);g.fillStyle='#fff';g.fillRect(0,0,1366,768);"
    "g.setTransform(4*s,0,0,4*s,683-600*s+px,384-400*s+py);"
    "for(const k of [0,1]){g.fillStyle=k?'#e33':'#38f';for(const r of R)if(r[4]==k)g.fillRect(r[0],r[1],r[2],r[3]);}}"
    "draw();c.onwheel=e=>{e.preventDefault();s*=e.deltaY<0?1.1:1/1.1;draw();};"
    "c.onmousedown=e=>{lx=e.clientX;ly=e.clientY;e.preventDefault()};"
    "c.onmousemove=e=>{if(!(e.buttons&4))return;px+=e.clientX-lx;py+=e.clientY-ly;lx=e.clientX;ly=e.clientY;draw();};"
    "</script></body></html>";

constexpr int kInputRepeats = 3;
std::string g_floor_page;  // "menu", "canvas" or empty
GtkWidget* g_web = nullptr;

// A probe's arguments for the page's point x,y and region rx,ry,rw,rh (page pixels), placed where
// the window is on the screen; `drag` moves by dx,dy between them; `tail` ends the line.
struct ProbeRun {
    std::string mode;
    int x, y;
    std::vector<int> drag;  // {dx, dy} for "drag"
    int rx, ry, rw, rh;
    std::vector<std::string> tail;
};

std::vector<std::string> probe_args(const ProbeRun& p) {
    const auto [ox, oy] = tobrisk::bench::screen_origin(g_web);
    std::vector<std::string> args{p.mode, std::to_string(p.x + ox), std::to_string(p.y + oy)};
    for (int d : p.drag) args.push_back(std::to_string(d));
    for (int v : {p.rx + ox, p.ry + oy, p.rw, p.rh}) args.push_back(std::to_string(v));
    args.insert(args.end(), p.tail.begin(), p.tail.end());
    return args;
}

// One probe run; records `name` unless it is empty, then runs `next`.
void probe_floor(const std::string& name, const ProbeRun& run, std::function<void()> next) {
    tobrisk::bench::run_input_probe(probe_args(run), [name, next](std::string out) {
        if (!name.empty()) {
            if (out.empty() || out == "timeout") std::printf("bench-floor: %s did not answer (%s)\n", name.c_str(), out.c_str());
            else std::printf("sample %s %.6f s\n", name.c_str(), std::atof(out.c_str()) / 1000.0);
            std::fflush(stdout);
        }
        next();
    });
}

// The floor's rows, kInputRepeats times, then quits. The canvas region is its centre, 400 x 300,
// as the program's 2D rows read theirs.
void run_input_floor(int step) {
    if (step >= kInputRepeats) {
        gtk_main_quit();
        return;
    }
    const auto again = [step] { run_input_floor(step + 1); };
    if (g_floor_page == "menu") {
        const ProbeRun press{"press", 60, 21, {}, 20, 40, 250, 200, {}};
        const ProbeRun pane{"press", 120, 21, {}, 688, 252, 400, 300, {}};
        // Opens it timed, then closes it again untimed; then switches the pane.
        probe_floor("desktop-floor-menu-open", press, [press, pane, again] {
            probe_floor("", press, [pane, again] { probe_floor("desktop-floor-pane-switch", pane, again); });
        });
        return;
    }
    const ProbeRun wheel{"press", 683, 384, {}, 483, 234, 400, 300, {"button", step % 2 ? "4" : "5"}};
    const ProbeRun pan{"drag", 683, 384, {24, 12}, 483, 234, 400, 300, {"button", "2"}};
    probe_floor("desktop-floor-canvas-wheel", wheel, [pan, again] { probe_floor("desktop-floor-canvas-drag", pan, again); });
}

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
    if (g_floor_page.empty()) std::printf("sample %s-first-paint %.6f s\n", prefix, (painted - g_launched_ms) / 1000.0);
    if (!g_served.empty()) std::printf("sample %s-ready %.6f s\n", prefix, (ready - g_launched_ms) / 1000.0);
    std::fflush(stdout);
    if (!g_floor_page.empty()) {
        g_timeout_add(kSettleMs, [](gpointer) -> gboolean { run_input_floor(0); return G_SOURCE_REMOVE; }, nullptr);
        return;
    }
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
    if (const char* page = g_getenv("TOBRISK_BENCH_FLOOR_PAGE"); page && (std::string(page) == "menu" || std::string(page) == "canvas")) {
        g_floor_page = page;
        g_prefix = "desktop-input-floor-" + g_floor_page;
    }
    std::printf("mark %s gtk-initialised %.1f\n", g_prefix.c_str(), now_ms() - g_launched_ms);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 1366, 768);
    GtkWidget* web = webkit_web_view_new();
    g_web = web;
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
    if (!g_floor_page.empty())
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), g_floor_page == "menu" ? kMenuFloorPage : kCanvasFloorPage, nullptr);
    else if (g_served.empty()) webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), "<p>Tobrisk</p>", nullptr);
    else webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), "floor://app/");
    g_timeout_add(16, poll_first_paint, web);
    gtk_main();
    return 0;
}
