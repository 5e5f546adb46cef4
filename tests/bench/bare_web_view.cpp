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
// With TOBRISK_BENCH_FLOOR_PAGE=menu, canvas or webgl it is an input floor: once its page has
// painted, it runs the input-latency probe (input_probe.h) on that page as the benchmark runs it on
// the program, kInputRepeats times (the 3D floor twice, as the orbit row), and prints each figure:
//   sample desktop-floor-menu-open <s> s       a button that shows a 250 x 200 panel on pointerdown
//   sample desktop-floor-pane-switch <s> s     a button that shows the other of two canvases of
//                                              10,000 rectangles, each drawn once, where the
//                                              program's board view is (956 x 680): a tab switch
//                                              of the same stack that draws nothing. Under the
//                                              benchmark's WEBKIT_DISABLE_DMABUF_RENDERER=1 WebKit
//                                              composites nothing (the acceleration policy reads
//                                              "never"), so this swap, like the program's, is a
//                                              repaint of the pane's area in the web process,
//                                              whatever hides the other canvas
//   sample desktop-floor-canvas-wheel <s> s    one wheel step of a window-sized canvas of 10,000
//                                              rectangles, redrawn whole on each step
//   sample desktop-floor-canvas-drag <s> s     one middle-button drag step of the same canvas
//   sample desktop-floor-webgl-orbit-{longest-frame-gap,frames,after-stop}   the orbit probe on a
//                                              WebGL scene of the bench board's 10,000 boxes
// and with TOBRISK_BENCH_FLOOR_PAGE=dialog:
//   sample desktop-floor-dialog-open <s> s     a press that shows a window-wide translucent backdrop
//                                              and over it a box 1100 pixels wide and 85 % of the
//                                              window high (the largest dialog's size), its title
//                                              its only content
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
const char* const kDialogFloorPage =
    "<html><body style='margin:0;background:#111;color:#eee;font:14px sans-serif'><p>Tobrisk</p>"
    "<div id=d style='display:none'><div style='position:fixed;inset:0;background:rgba(0,0,0,.5)'></div>"
    "<div style='position:fixed;left:50%;top:50%;width:1100px;height:85vh;transform:translate(-50%,-50%);"
    "background:#222;border:1px solid #555;border-radius:8px'><h2 style='margin:20px'>Dialog</h2></div></div>"
    "<script>onpointerdown=()=>{d.style.display=d.style.display=='none'?'block':'none'}</script></body></html>";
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

// The 3D floor: a 953 x 679 WebGL2 canvas (the size of the program's 3D view in its window) of
// the bench board's scene drawn with plain WebGL: a 300 x 200 mm slab and 10,000 boxes of the
// board's five package sizes and heights, scattered over both faces, in one indexed draw; an
// orthographic camera at 5 px/mm, three-light diffuse and specular shading per pixel, both faces,
// 90 % opaque, depth-tested. A left drag turns the camera, one frame per animation frame.
const char* const kWebglFloorPage =
    "<html><body style='margin:0;overflow:hidden;background:#dbe0eb'><canvas id=c width=953 height=679></canvas><script>"
    "const g=c.getContext('webgl2',{antialias:false,alpha:false});const P=[],N=[],C=[],I=[];"
    "let seed=7;const rnd=()=>(seed=seed*16807%2147483647)/2147483647;"
    "function quad(v,n,k){const b=P.length/3;for(const p of v){P.push(...p);N.push(...n);C.push(...k);}I.push(b,b+1,b+2,b,b+2,b+3);}"
    "function box(a,b,z,e,f,h,k){quad([[a,b,z],[a,f,z],[e,f,z],[e,b,z]],[0,0,-1],k);quad([[a,b,h],[e,b,h],[e,f,h],[a,f,h]],[0,0,1],k);"
    "quad([[a,b,z],[e,b,z],[e,b,h],[a,b,h]],[0,-1,0],k);quad([[e,f,z],[a,f,z],[a,f,h],[e,f,h]],[0,1,0],k);"
    "quad([[a,f,z],[a,b,z],[a,b,h],[a,f,h]],[-1,0,0],k);quad([[e,b,z],[e,f,z],[e,f,h],[e,b,h]],[1,0,0],k);}"
    "box(-150,-100,-0.8,150,100,0.8,[0.03,0.23,0.1]);"
    "const S=[[1,0.5,0.35],[1.6,0.8,0.8],[2.9,1.3,1.1],[5,5,0.9],[17,17,1.7]];"
    "for(let i=0;i<10000;i++){const s=S[i%5],x=rnd()*300-150,y=rnd()*200-100,t=rnd()<0.5,w=rnd()<0.5?s[0]:s[1],d=w==s[0]?s[1]:s[0];"
    "box(x-w/2,y-d/2,t?0.8:-0.8-s[2],x+w/2,y+d/2,t?0.8+s[2]:-0.8,t?[0.05,0.2,0.9]:[0.82,0.06,0.04]);}"
    "function sh(t,src){const o=g.createShader(t);g.shaderSource(o,'#version 300 es\\nprecision highp float;\\n'+src);g.compileShader(o);return o;}"
    "const pr=g.createProgram();g.attachShader(pr,sh(g.VERTEX_SHADER,'uniform mat4 m;in vec3 p,n,k;out vec3 vn,vk,vp;"
    "void main(){vn=n;vk=k;vp=p;gl_Position=m*vec4(p,1);}'));"
    "g.attachShader(pr,sh(g.FRAGMENT_SHADER,'uniform vec3 e;in vec3 vn,vk,vp;out vec4 o;void main(){vec3 n=normalize(vn)*(gl_FrontFacing?1.:-1.);"
    "vec3 v=normalize(e),l1=normalize(vec3(10,10,20)),l2=normalize(vec3(-10,-10,-10));"
    "float d=0.5+max(dot(n,l1),0.)+0.5*max(dot(n,l2),0.);float sp=pow(max(dot(n,normalize(l1+v)),0.),8.)*0.2;"
    "o=vec4(vk*d+sp,0.9);}'));g.linkProgram(pr);g.useProgram(pr);"
    "const va=g.createVertexArray();g.bindVertexArray(va);"
    "[[P,'p'],[N,'n'],[C,'k']].forEach(([a,name])=>{const b=g.createBuffer();g.bindBuffer(g.ARRAY_BUFFER,b);"
    "g.bufferData(g.ARRAY_BUFFER,new Float32Array(a),g.STATIC_DRAW);const l=g.getAttribLocation(pr,name);"
    "g.enableVertexAttribArray(l);g.vertexAttribPointer(l,3,g.FLOAT,false,0,0);});"
    "const ib=g.createBuffer();g.bindBuffer(g.ELEMENT_ARRAY_BUFFER,ib);g.bufferData(g.ELEMENT_ARRAY_BUFFER,new Uint32Array(I),g.STATIC_DRAW);"
    "g.enable(g.DEPTH_TEST);g.enable(g.BLEND);g.blendFunc(g.SRC_ALPHA,g.ONE_MINUS_SRC_ALPHA);g.clearColor(0.86,0.88,0.92,1);"
    "let yaw=Math.PI/4,pitch=0.6155,lx=0,ly=0,down=false,queued=false;"
    "function draw(){queued=false;const cp=Math.cos(pitch),ex=cp*Math.cos(yaw),ey=cp*Math.sin(yaw),ez=Math.sin(pitch);"
    "const rx=-Math.sin(yaw),ry=Math.cos(yaw),ux=-ez*Math.cos(yaw),uy=-ez*Math.sin(yaw),uz=cp,sx=10/953,sy=10/679,sz=-1/1000;"
    "g.uniformMatrix4fv(g.getUniformLocation(pr,'m'),false,[sx*rx,sy*ux,sz*ex,0,sx*ry,sy*uy,sz*ey,0,0,sy*uz,sz*ez,0,0,0,0,1]);"
    "g.uniform3f(g.getUniformLocation(pr,'e'),ex,ey,ez);g.clear(g.COLOR_BUFFER_BIT|g.DEPTH_BUFFER_BIT);"
    "g.drawElements(g.TRIANGLES,I.length,g.UNSIGNED_INT,0);}"
    "draw();c.onmousedown=e=>{down=true;lx=e.clientX;ly=e.clientY;};onmouseup=()=>{down=false;};"
    "onmousemove=e=>{if(!down)return;yaw-=(e.clientX-lx)*0.01;pitch+=(e.clientY-ly)*0.01;lx=e.clientX;ly=e.clientY;"
    "if(!queued){queued=true;requestAnimationFrame(draw);}};"
    "</script></body></html>";

constexpr int kInputRepeats = 3;
std::string g_floor_page;  // "menu", "dialog", "canvas", "webgl" or empty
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
    // The 3D floor as often as the program's orbit row runs.
    if (step >= (g_floor_page == "webgl" ? 2 : kInputRepeats)) {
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
    if (g_floor_page == "webgl") {
        // As the program's orbit row: a drag 100 px left of the canvas's centre, its centre read.
        const ProbeRun orbit{"orbit", 376, 339, {}, 276, 189, 400, 300, {}};
        tobrisk::bench::run_input_probe(probe_args(orbit), [again](std::string out) {
            double gap = 0, settle = 0;
            int frames = 0;
            if (std::sscanf(out.c_str(), "%lf %d %lf", &gap, &frames, &settle) == 3) {
                std::printf("sample desktop-floor-webgl-orbit-longest-frame-gap %.6f s\n", gap / 1000.0);
                std::printf("sample desktop-floor-webgl-orbit-frames %d frames\n", frames);
                std::printf("sample desktop-floor-webgl-orbit-after-stop %.6f s\n", settle / 1000.0);
            } else {
                std::printf("bench-floor: the WebGL orbit did not answer (%s)\n", out.c_str());
            }
            std::fflush(stdout);
            again();
        });
        return;
    }
    if (g_floor_page == "dialog") {
        // The middle of the window, as the program's dialog rows watch it.
        const ProbeRun press{"press", 683, 384, {}, 533, 284, 300, 200, {}};
        probe_floor("desktop-floor-dialog-open", press, [press, again] { probe_floor("", press, again); });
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
    if (const char* page = g_getenv("TOBRISK_BENCH_FLOOR_PAGE"); page && (std::string(page) == "menu" || std::string(page) == "dialog" || std::string(page) == "canvas" || std::string(page) == "webgl")) {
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
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(web),
                                  g_floor_page == "menu"     ? kMenuFloorPage
                                  : g_floor_page == "dialog" ? kDialogFloorPage
                                  : g_floor_page == "canvas" ? kCanvasFloorPage
                                                             : kWebglFloorPage,
                                  nullptr);
    else if (g_served.empty()) webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), "<p>Tobrisk</p>", nullptr);
    else webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), "floor://app/");
    g_timeout_add(16, poll_first_paint, web);
    gtk_main();
    return 0;
}
