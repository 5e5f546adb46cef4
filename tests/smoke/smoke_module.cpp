// A GTK module that the desktop smoke test loads into the real program (GTK_MODULES), so the
// program itself carries no test hooks. Once the main window shows its page, it drives the page
// through the page's own bridge and prints one line per check:
//   smoke: PASS <check>        smoke: FAIL <check>: <detail>
// then adds a drag strip (300..600 x 0..40 in the page) that moves the window or, on a double
// click, toggles maximise, prints "smoke: ready" and waits until the file
// $TOBRISK_SMOKE_DIR/close exists, when it closes the window through the bridge. $TOBRISK_SMOKE_FOREIGN is a live address of another origin.
// With TOBRISK_SMOKE_MODE=reopen (a second start on the same HOME) it checks only that the
// page's local storage survived, then closes the window.
#include "page_driver.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tobrisk::desktop;

// Bound through the function, whose static queue is built on first call, so the order in which the
// source files' globals are initialised does not matter.
auto& g_steps = steps();

// Flushed after each line because stdout is fully buffered when it is a pipe or a file, and a
// reader waiting for a line would otherwise see it late or, after a crash, not at all.
void report(const std::string& check, bool ok, const std::string& detail = {}) {
    if (ok) std::printf("smoke: PASS %s\n", check.c_str());
    else std::printf("smoke: FAIL %s: %s\n", check.c_str(), detail.c_str());
    std::fflush(stdout);
}

// A step that runs `body` and checks its result with `expect`.
Step check(std::string name, std::string body, std::function<bool(const Json&)> expect) {
    // Everything is captured by value because the step runs long after the function that queued it
    // has returned. `next` is called whether the check passed or failed, so one failure does not
    // hold back the checks behind it.
    return [name, body, expect](Next next) {
        js(body, [name, expect, next](std::optional<Json> r, std::string error) {
            // `expect` sees only a real result. A script that threw is reported with its error
            // text instead, which keeps a broken script apart from a wrong answer.
            if (!r) report(name, false, "script failed: " + error);
            else report(name, expect(*r), "got " + r->dump());
            next();
        });
    };
}

// GTK's list also holds hidden windows and popups such as menus and tooltips. They are left out so
// that the count changes only when a normal window appears or goes, which is what the new-window
// check compares.
int visible_toplevels() {
    int n = 0;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && gtk_window_get_window_type(GTK_WINDOW(l->data)) == GTK_WINDOW_TOPLEVEL) ++n;
    }
    g_list_free(all);
    return n;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    // The test is on the input stream: an absent file gives "<missing>", while an empty one gives
    // an empty string.
    return in ? s.str() : std::string("<missing>");
}

// The web processes of this program (WebKitWebProcess below it), each killed with SIGKILL.
std::vector<int> kill_web_processes() {
    // Reads the parent from a line of the form "pid (name) state ppid ...". The name may itself
    // hold spaces and parentheses, so the search is for the last one: from "812 (a (b) c) S 640"
    // the rest is "S 640", and 640 is returned. A process that has gone meanwhile leaves the line
    // empty and gives -1, which ends the walk below.
    const auto parent_of = [](int pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream rest(line.substr(close + 2));
        char state;
        int ppid = -1;
        rest >> state >> ppid;
        return ppid;
    };
    std::vector<int> killed;
    const int self = ::getpid();
    GDir* proc = g_dir_open("/proc", 0, nullptr);
    if (!proc) return killed;
    while (const char* entry = g_dir_read_name(proc)) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const int pid = std::atoi(entry);
        if (pid <= 0) continue;
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name != "WebKitWebProces") continue;  // "WebKitWebProcess" as the kernel keeps it: 15 bytes
        // Walks up the ancestors rather than testing the direct parent alone, so a web process
        // started through an intermediate process is found too. With 900 below 850 below this
        // program, the first hop sees 850 and goes on, the second sees the program and kills 900.
        // Web processes of other programs never reach `self`. The walk ends at pid 1, at an
        // unreadable parent or after eight hops.
        for (int up = parent_of(pid), hops = 0; up > 1 && hops < 8; up = parent_of(up), ++hops) {
            if (up != self) continue;
            if (::kill(pid, SIGKILL) == 0) killed.push_back(pid);
            break;
        }
    }
    g_dir_close(proc);
    return killed;
}

// Put in front of a script body, so `ipc` and `sleep` are local to that one function call and
// leave no globals in the page. Each body that uses them has to be given the prefix again.
const char* kHelpers = R"JS(
  var ipc = window.__TOBRISK_IPC__;
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
)JS";

// The second start with the same HOME: what the page stored is still there.
void queue_reopen_checks() {
    // The value was stored by the first check of the normal run, so this mode needs that run to
    // have come before it on the same HOME.
    g_steps.push_back(check("local storage survives a restart", "return localStorage.getItem(\"smoke-kept\");",
                            [](const Json& r) { return r == "kept"; }));
    // Does not call its `Next`: closing the window is the last thing this run does.
    g_steps.push_back([](Next) {
        std::printf("smoke: ready\n");
        std::fflush(stdout);
        close_main_window();
    });
}

// Only fills the queue; nothing runs until `run_next`. The order matters, because steps share one
// page and one HOME: some use files an earlier step wrote, the window state has to be back to
// normal for later checks, and the killed web process takes the old page and whatever was added to
// it along.
void queue_checks() {
    if (env("TOBRISK_SMOKE_MODE") == "reopen") {
        queue_reopen_checks();
        return;
    }
    const std::string home = env("HOME");
    const std::string downloads = home + "/Downloads";
    const std::string foreign = env("TOBRISK_SMOKE_FOREIGN");
    const std::string h = kHelpers;

    // Also stores the local storage entry that the reopen run looks for.
    g_steps.push_back(check("page is the application's start page",
                            h + "localStorage.setItem(\"smoke-kept\", \"kept\"); return location.href;",
                            [](const Json& r) { return r == "tobrisk://app/"; }));
    // Expects false, so the window must start unmaximised, and this has to stay ahead of the check
    // that toggles it.
    g_steps.push_back(check("bridge answers a window operation",
                            h + R"JS(return await ipc.invoke("plugin:window|is_maximized", { label: "main" });)JS",
                            [](const Json& r) { return r == false; }));
    // The rejection is caught and returned as a value, so a refusal shows up in the failure line
    // with the bridge's own error rather than as a failed script.
    g_steps.push_back(check("bridge answers an own command",
                            h + R"JS(try { return { ok: true, value: await ipc.invoke("fs_get_downloads_dir") }; }
                                     catch (e) { return { ok: false, error: e }; })JS",
                            [downloads](const Json& r) {
                                return r == Json{{"ok", true}, {"value", downloads}};
                            }));
    // The data is (i * 7) % 256 for 1000 values, so i = 37 gives 259 % 256 = 3. As 7 shares no
    // factor with 256, the first 256 entries already hold every byte value once, including zero
    // and those above 127 that a text conversion would damage. Dumping the path as JSON makes it a
    // quoted and escaped script literal. The last part asks for bytes under an unknown name and
    // expects a rejection whose reason is a string.
    g_steps.push_back(check("a file's bytes come back whole, as numbers or as bytes",
                            h + "var path = " + Json(home + "/smoke-bytes.bin").dump() + R"JS(;
                                     var data = Array.from({ length: 1000 }, function (_, i) { return (i * 7) % 256; });
                                     await ipc.invoke("fs_write_binary_file", { path: path, data: data });
                                     var plain = await ipc.invoke("fs_read_binary_file", { path: path });
                                     var bytes = await ipc.invokeBytes("fs_read_binary_file", { path: path });
                                     var same = function (a) { return a.length === data.length && data.every(function (v, i) { return a[i] === v; }); };
                                     return { plain: Array.isArray(plain) && same(plain), bytes: bytes instanceof Uint8Array && same(bytes),
                                              handedOver: await new Promise(function (resolve) {
                                                window.__TOBRISK_BYTES__("tobrisk://app/_bridge/bytes/none", function () { resolve("resolved"); },
                                                                         function (why) { resolve(typeof why); });
                                              }) };)JS",
                            [](const Json& r) { return r == Json{{"plain", true}, {"bytes", true}, {"handedOver", "string"}}; }));
    // The board file an import's open dialog chose, and the library file beside it, are read
    // ahead: the page takes both from the web-process module without asking the host.
    g_steps.push_back([home, h](Next next) {
        // Uses the same formula as `same` in the script below, so the page can verify the content
        // without being sent a copy. The stream closes when the lambda returns, so the file is
        // complete before the dialog opens.
        const auto write = [](const std::string& path, int step, int size) {
            std::ofstream out(path, std::ios::binary);
            for (int i = 0; i < size; ++i) out.put(static_cast<char>((i * step) % 256));
        };
        // The two files differ in both length and step, so mixing them up cannot pass: byte 1 is
        // 13 in the board file and 7 in the library file.
        write(home + "/smoke-board.emn", 13, 3000);
        write(home + "/smoke-board.emp", 7, 2000);
        // Has to be set before the script asks for the dialog, because the answer is taken at the
        // moment the dialog is mapped.
        answer_next_file_dialog(home + "/smoke-board.emn");
        // `check` only builds a step, which is called here at once with this step's `next`. That
        // way the files are written when the step's turn comes, not when the queue is filled. The
        // script looks at both files before and after reading them: held must turn from true to
        // false, since a read uses up the copy. `slice(-15)` is the length of "smoke-board.emn".
        // The attempt to overwrite the read-ahead function must leave it a function.
        check("an import's chosen file and its library file are read ahead",
              h + "var lib = " + Json(home + "/smoke-board.emp").dump() + R"JS(;
                   var path = await ipc.invoke("fs_pick_emn_file");
                   var ahead = window.__TOBRISK_READ_AHEAD__;
                   var held = [ahead(path, true), ahead(lib, true)];
                   var board = await ipc.invokeBytes("fs_read_binary_file", { path: path });
                   var library = await ipc.invokeBytes("fs_read_binary_file", { path: lib });
                   var same = function (a, n, step) {
                     return a instanceof Uint8Array && a.length === n && a.every(function (v, i) { return v === (i * step) % 256; });
                   };
                   try { window.__TOBRISK_READ_AHEAD__ = null; } catch (e) {}
                   return { chosen: path.slice(-15), held: held, taken: [ahead(path, true), ahead(lib, true)],
                            bytes: [same(board, 3000, 13), same(library, 2000, 7)], kept: typeof window.__TOBRISK_READ_AHEAD__ };)JS",
              [](const Json& r) {
                  // The JSON library turns a braced list into an object only if each element is a
                  // pair starting with a string. The outer list therefore becomes an object, while
                  // `{true, true}` stays an array.
                  return r == Json{{"chosen", "smoke-board.emn"}, {"held", {true, true}}, {"taken", {false, false}},
                                   {"bytes", {true, true}}, {"kept", "function"}};
              })(next);
    });
    // One the page leaves unread answers no later read: the file may have been replaced since.
    g_steps.push_back([home, h](Next next) {
        // Uses the board file written by the step before. Nothing reads it during the 5.5 s pause,
        // so the copy must be gone by then, and the read that follows must still deliver all 3000
        // bytes.
        answer_next_file_dialog(home + "/smoke-board.emn");
        check("a file read ahead and left unread is dropped after a few seconds",
              h + R"JS(var path = await ipc.invoke("fs_pick_emn_file");
                       var ahead = window.__TOBRISK_READ_AHEAD__;
                       var held = ahead(path, true);
                       await sleep(5500);
                       var later = ahead(path, true);
                       var bytes = await ipc.invokeBytes("fs_read_binary_file", { path: path });
                       return { held: held, later: later, read: bytes.length };)JS",
              [](const Json& r) { return r == Json{{"held", true}, {"later", false}, {"read", 3000}}; })(next);
    });
    // After a large message (a project saved) the web-process module has the page's script
    // engine collect its copies, a second later: the page goes on as it was.
    g_steps.push_back(check("the page goes on after a large message and the collection after it",
                            h + "var path = " + Json(home + "/smoke-large.txt").dump() + R"JS(;
                                 window.__smokeKept = { kept: true };
                                 await ipc.invoke("fs_write_text_file", { path: path, content: "x".repeat(1500000) });
                                 await sleep(1500);
                                 var back = await ipc.invoke("fs_read_text_file", { path: path });
                                 return { kept: window.__smokeKept.kept, length: back.length };)JS",
                            [](const Json& r) { return r == Json{{"kept", true}, {"length", 1500000}}; }));
    // The whole text is compared, so a change in its wording fails here as well. If the call were
    // allowed, the script would return "resolved", which does not match either.
    g_steps.push_back(check("refused operation rejects with the ACL text",
                            h + R"JS(try { await ipc.invoke("plugin:window|maximize", { label: "main" }); return "resolved"; }
                                     catch (e) { return e; })JS",
                            [](const Json& r) { return r == "Command plugin:window|maximize not allowed by ACL"; }));
    // Every third call, 0, 3, 6 and so on up to 21, names an unknown command, so 8 rejections are
    // mixed with 16 window requests. Both outcomes push the call's index, which makes `order` the
    // sequence in which the calls settled: it must read 0 to 23 although refusals could be
    // answered sooner.
    g_steps.push_back(check("calls are answered one at a time in order",
                            h + R"JS(var order = [];
                                     await Promise.all(Array.from({ length: 24 }, function (_, i) {
                                       var p = i % 3 === 0 ? ipc.invoke("no_such_command_" + i, { i: i })
                                                           : ipc.invoke("plugin:window|is_maximized", { label: "main" });
                                       return p.then(function () { order.push(i); }, function () { order.push(i); });
                                     }));
                                     return order;)JS",
                            [](const Json& r) {
                                // The size is tested first because the loop alone would accept a
                                // shorter list, even an empty one.
                                if (!r.is_array() || r.size() != 24) return false;
                                for (size_t i = 0; i < r.size(); ++i) if (r[i] != i) return false;
                                return true;
                            }));
    // The state is asked for twice after the first toggle: at once, when the bridge must already
    // answer true, and again after 1.5 s, when the window has had time to settle. The events are
    // counted before the second toggle, so at least one must come from the first. The second
    // toggle restores the window, which the check after the web process's death relies on when it
    // expects an unmaximised one.
    g_steps.push_back(check("toggle maximise, is-maximised and the resize event",
                            h + R"JS(var heard = [];
                                     var stop = await ipc.listen("window-resized", function (e) { heard.push(e); });
                                     await ipc.invoke("plugin:window|toggle_maximize", { label: "main" });
                                     var right_after = await ipc.invoke("plugin:window|is_maximized", { label: "main" });
                                     await sleep(1500);
                                     var settled = await ipc.invoke("plugin:window|is_maximized", { label: "main" });
                                     var events = heard.length;
                                     await ipc.invoke("plugin:window|toggle_maximize", { label: "main" });
                                     await sleep(1500);
                                     var restored = await ipc.invoke("plugin:window|is_maximized", { label: "main" });
                                     await stop();
                                     var last = heard[heard.length - 1];
                                     return { right_after: right_after, settled: settled, restored: restored,
                                              events: events > 0, shape: last && last.event === "window-resized"
                                                && typeof last.payload.width === "number" };)JS",
                            [](const Json& r) {
                                return r == Json{{"right_after", true}, {"settled", true}, {"restored", false},
                                                 {"events", true}, {"shape", true}};
                            }));
    // A promise keeps its first outcome, so the timers matter only if nothing came earlier. The
    // blob worker must post 6 * 7 = 42 within 5 s. The worker made from the page's own script is
    // not expected to post anything, so 1.5 s without an error counts as loaded. The script used
    // is the first one in the page whose address ends in ".js".
    g_steps.push_back(check("the page fetches its own files and runs workers",
                            h + R"JS(var html = await (await fetch("/settings")).text();
                                     var chunk = Array.from(document.scripts).map(function (e) { return e.src; })
                                       .filter(function (src) { return src.endsWith(".js"); })[0];
                                     var fromBlob = await new Promise(function (resolve) {
                                       var w = new Worker(URL.createObjectURL(new Blob(["postMessage(6 * 7)"])));
                                       w.onmessage = function (e) { resolve(e.data); w.terminate(); };
                                       w.onerror = function () { resolve("worker failed"); };
                                       setTimeout(function () { resolve("no answer"); }, 5000);
                                     });
                                     var fromFile = await new Promise(function (resolve) {
                                       var w = new Worker(chunk);
                                       w.onerror = function (e) { resolve("failed: " + chunk); };
                                       setTimeout(function () { resolve("loaded"); w.terminate(); }, 1500);
                                     });
                                     return { page: html.indexOf("<html") >= 0, fromBlob: fromBlob, fromFile: fromFile };)JS",
                            [](const Json& r) { return r == Json{{"page", true}, {"fromBlob", 42}, {"fromFile", "loaded"}}; }));
    // Chinese headings are drawn with a face that has the glyphs: each character of the help
    // page's title draws its own shape, a full em wide, unlike the one missing-glyph box that a
    // machine without a CJK font draws for all of them.
    g_steps.push_back(check("a Chinese heading is drawn with a real CJK face",
                            h + R"JS(var f = document.createElement("iframe");
                                     f.style.cssText = "position:fixed;left:0;top:0;width:900px;height:600px;opacity:0";
                                     f.src = "/help";
                                     document.body.appendChild(f);
                                     var heading = null;
                                     for (var i = 0; i < 100 && !heading; i++) {
                                       await sleep(100);
                                       var doc = f.contentDocument;
                                       heading = doc && Array.from(doc.querySelectorAll("h1")).find(function (e) {
                                         return /[\u4e00-\u9fff]/.test(e.textContent); }) || null;
                                     }
                                     if (!heading) { f.remove(); return "no Chinese heading"; }
                                     var style = f.contentWindow.getComputedStyle(heading);
                                     var size = parseFloat(style.fontSize);
                                     var chars = Array.from(heading.textContent).filter(function (c) { return /[\u4e00-\u9fff]/.test(c); });
                                     var canvas = document.createElement("canvas");
                                     canvas.width = canvas.height = Math.ceil(size * 2);
                                     var g = canvas.getContext("2d");
                                     g.font = style.fontWeight + " " + style.fontSize + " " + style.fontFamily;
                                     var draw = function (c) {
                                       g.clearRect(0, 0, canvas.width, canvas.height);
                                       g.fillText(c, 2, size * 1.5);
                                       return Array.from(g.getImageData(0, 0, canvas.width, canvas.height).data).join(",");
                                     };
                                     var missing = draw("\u{10FFFD}");
                                     var shapes = chars.map(draw);
                                     var widths = chars.map(function (c) { return g.measureText(c).width; });
                                     f.remove();
                                     return { text: heading.textContent, chars: chars.length,
                                              distinct: new Set(shapes).size === shapes.length,
                                              boxes: shapes.filter(function (s) { return s === missing; }).length,
                                              fullWidth: widths.every(function (w) { return Math.abs(w - size) <= 1; }) };)JS",
                            [](const Json& r) {
                                // A plain string means that no heading was found, which the object
                                // test turns into a failure. At least two characters are needed,
                                // as a single one would be distinct trivially. The defaults are
                                // chosen to fail, so a missing field cannot pass: -1 for `boxes`
                                // is not the required 0.
                                return r.is_object() && r.value("chars", 0) >= 2 && r.value("distinct", false) &&
                                       r.value("boxes", -1) == 0 && r.value("fullWidth", false);
                            }));
    // WebGL draws, and what it draws reaches the window (the 3D view relies on both, whatever
    // way the web view renders): a square cleared to magenta, read back from the screen.
    g_steps.push_back([h](Next next) {
        // Clearing the square and reading a pixel back tests the drawing alone. The ten animation
        // frames afterwards give the page time to hand the canvas on for display, and the high
        // z-index keeps page content from covering it.
        js(h + R"JS(var c = document.createElement("canvas");
                    c.id = "smoke-webgl";
                    c.width = c.height = 64;
                    c.style.cssText = "position:fixed;left:40px;top:120px;width:64px;height:64px;z-index:99999";
                    document.body.appendChild(c);
                    var gl = c.getContext("webgl", { preserveDrawingBuffer: true });
                    if (!gl) return { context: false };
                    gl.clearColor(1, 0, 1, 1);
                    gl.clear(gl.COLOR_BUFFER_BIT);
                    var px = new Uint8Array(4);
                    gl.readPixels(32, 32, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, px);
                    for (var i = 0; i < 10; i++) await new Promise(function (r) { requestAnimationFrame(r); });
                    return { context: true, read: Array.from(px) };)JS",
           [next](std::optional<Json> r, std::string error) {
               // Another 300 ms lets the last frame reach the window before its pixels are taken.
               // The result and the error are copied because this callback's arguments are gone by
               // then.
               after_ms(300, [next, r, error] {
                   // The window's own pixels as the display shows them, at the square's centre
                   // (the page's CSS pixels are the window's at the default zoom).
                   GtkWidget* web = GTK_WIDGET(view());
                   GtkWidget* top = gtk_widget_get_toplevel(web);
                   int x = 0, y = 0;
                   // The square starts at 40, 120 and is 64 wide, so its centre is 72, 152 in the
                   // web view. The pixels are taken from the toplevel's window, where the view may
                   // sit further in, hence the translation.
                   gtk_widget_translate_coordinates(web, top, 40 + 32, 120 + 32, &x, &y);
                   Json shown = "unreadable";
                   // When no picture can be taken, `shown` keeps the text "unreadable", which
                   // equals no colour and fails the check with that word in the detail.
                   if (GdkPixbuf* shot = gdk_pixbuf_get_from_window(gtk_widget_get_window(top), x, y, 1, 1)) {
                       const guchar* p = gdk_pixbuf_get_pixels(shot);
                       shown = {p[0], p[1], p[2]};
                       g_object_unref(shot);
                   }
                   report("WebGL draws and its pixels reach the window",
                          r && *r == Json{{"context", true}, {"read", {255, 0, 255, 255}}} && shown == Json{255, 0, 255},
                          (r ? r->dump() : "script failed: " + error) + ", on screen " + shown.dump());
                   // The next step waits for the canvas to be removed, since it would otherwise
                   // stay above the page.
                   js("document.getElementById(\"smoke-webgl\").remove(); return true;",
                      [next](std::optional<Json>, std::string) { next(); });
               });
           });
    });
    // A download from the page lands in Downloads under a free name.
    g_steps.push_back([downloads](Next next) {
        // Needs a "smoke.txt" holding "already here" in Downloads beforehand; this code does not
        // create it. With that name taken, the download has to arrive as "smoke (1).txt".
        js(R"JS(var a = document.createElement("a");
                a.href = URL.createObjectURL(new Blob(["smoke download"], { type: "text/plain" }));
                a.download = "smoke.txt";
                document.body.appendChild(a); a.click(); a.remove();
                return true;)JS",
           [downloads, next](std::optional<Json>, std::string) {
               struct Poll { int tries; Next done; std::string folder; };
               // The script returns right after the click, before the download has finished, so
               // the folder is polled: 60 tries 250 ms apart, about 15 s. `next` is called from
               // the poll, which keeps later steps from starting while the download is still
               // running.
               g_timeout_add(250, [](gpointer p) -> gboolean {
                   auto* poll = static_cast<Poll*>(p);
                   const std::string got = read_file(poll->folder + "/smoke (1).txt");
                   // The full content is compared, so a file that is absent or only partly written
                   // counts as not ready yet.
                   if (got != "smoke download" && ++poll->tries < 60) return G_SOURCE_CONTINUE;
                   // The older file is read as well, to show that the download did not overwrite
                   // it.
                   report("download lands in Downloads under a free name",
                          got == "smoke download" && read_file(poll->folder + "/smoke.txt") == "already here",
                          "smoke (1).txt holds " + got);
                   poll->done();
                   delete poll;
                   return G_SOURCE_REMOVE;
               }, new Poll{0, next, downloads});
           });
    });
    // The page hears how each download ended: a name too long for the file system is stored
    // shortened with its ending kept, and a Downloads folder that is a file fails with why.
    g_steps.push_back([downloads, h](Next next) {
        // The character takes 3 bytes in UTF-8 and the ending "_cleaned_idf.zip" takes 16. The
        // name asked for is 85 * 3 + 16 = 271 bytes, above the 255 that common Linux file systems
        // allow. With 79 characters it is 237 + 16 = 253 and fits, while 80 would make 256, so 79
        // is the most that can be kept.
        std::string chinese;
        for (int i = 0; i < 85; ++i) chinese += "\u677F";
        const std::string expected = [] {
            std::string kept;
            for (int i = 0; i < 79; ++i) kept += "\u677F";
            return kept + "_cleaned_idf.zip";
        }();
        js(h + "var name = " + Json(chinese + "_cleaned_idf.zip").dump() + R"JS(;
                var url = URL.createObjectURL(new Blob(["long name"], { type: "application/zip" }));
                var a = document.createElement("a"); a.href = url; a.download = name;
                document.body.appendChild(a); a.click(); a.remove();
                try { return { ok: true, path: await ipc.awaitDownload(url) }; }
                catch (e) { return { ok: false, error: String(e) }; })JS",
           [downloads, expected, next](std::optional<Json> r, std::string error) {
               // Both the path told to the page and the file on disk are checked, so a right
               // answer without a stored file still fails.
               const std::string path = downloads + "/" + expected;
               report("a download name too long for the file system is shortened, keeping its ending",
                      r && *r == Json{{"ok", true}, {"path", path}} && read_file(path) == "long name",
                      r ? r->dump() : error);
               next();
           });
    });
    g_steps.push_back([downloads, h](Next next) {
        const std::string kept = downloads + ".kept";
        // The real folder is moved aside and a file takes its name. The unnamed stream below
        // closes at the end of its statement, so the file is there before the script starts the
        // download.
        std::rename(downloads.c_str(), kept.c_str());
        std::ofstream(downloads) << "a file where the folder should be";
        js(h + R"JS(var url = URL.createObjectURL(new Blob(["never stored"], { type: "text/plain" }));
                    var a = document.createElement("a"); a.href = url; a.download = "smoke-failed.txt";
                    document.body.appendChild(a); a.click(); a.remove();
                    try { return { ok: true, path: await ipc.awaitDownload(url) }; }
                    catch (e) { return { ok: false, error: String(e) }; })JS",
           [downloads, kept, next](std::optional<Json> r, std::string error) {
               report("a download into a Downloads that is a file fails with the reason",
                      r && *r == Json{{"ok", false}, {"error", downloads + " is not a folder"}}, r ? r->dump() : error);
               // The file has to go first, because a folder cannot be renamed onto an existing
               // file. `next` comes after the folder is back, so later steps find Downloads as it
               // was.
               std::remove(downloads.c_str());
               std::rename(kept.c_str(), downloads.c_str());
               next();
           });
    });
    // A long command (the STEP export of 2,000 parts) runs off the main loop: GTK timers fire
    // and window requests answer while it runs; the commands behind it answer after it, in order.
    g_steps.push_back([home, h](Next next) {
        // On the heap because the timer and the script's answer both use it after this step has
        // returned. The times are in microseconds.
        struct Ticks { int count = 0; gint64 last = 0, longest_gap = 0; guint source = 0; };
        auto* ticks = new Ticks;
        ticks->last = g_get_monotonic_time();
        ticks->source = g_timeout_add(20, [](gpointer p) -> gboolean {
            // The gap between two ticks shows how long the main loop was kept busy: around 20 ms
            // when it is free, and as long as the blocking work when it is not.
            auto* t = static_cast<Ticks*>(p);
            const gint64 now = g_get_monotonic_time();
            t->longest_gap = std::max(t->longest_gap, now - t->last);
            t->last = now;
            ++t->count;
            return G_SOURCE_CONTINUE;
        }, ticks);
        // The parts lie in 50 columns 3 mm apart: the last, number 1999, is at x = 2 + 49 * 3 =
        // 149 and y = 2 + 39 * 3 = 119, inside the 160 by 130 board. The path query is sent right
        // behind the export and can answer true only once the file exists. After 30 ms the window
        // request goes out, and it must be answered before the export ends for "window" to come
        // first in the list.
        js(h + "var out = " + Json(home + "/smoke-export.step").dump() + R"JS(;
               var parts = { R: { lengthMm: 2, widthMm: 1, heightMm: 0.5 } };
               var instances = {};
               for (var i = 0; i < 2000; i++) {
                 instances["R" + i] = { partId: "R", x: 2 + (i % 50) * 3, y: 2 + Math.floor(i / 50) * 3, rotation: 0, side: i % 2 ? "TOP" : "BOTTOM" };
               }
               var project = { metadata: { sourceFileName: "smoke.emn" }, parts: parts, instances: instances,
                 board: { thicknessMm: 1.6, outlineLoops: [[{ x: 0, y: 0, id: 0 }, { x: 160, y: 0, id: 0 }, { x: 160, y: 130, id: 0 }, { x: 0, y: 130, id: 0 }, { x: 0, y: 0, id: 0 }]] } };
               var order = [];
               var t0 = performance.now();
               var exported = ipc.invoke("export_step_solid_from_project", { project: project, outputPath: out })
                 .then(function () { order.push("export"); return performance.now(); }, function (e) { order.push("export failed: " + e); return performance.now(); });
               var behind = ipc.invoke("fs_path_exists", { path: out }).then(function (v) { order.push("behind:" + v); });
               await sleep(30);
               await ipc.invoke("plugin:window|is_maximized", { label: "main" });
               order.push("window");
               var done = await exported;
               await behind;
               return { order: order, ms: Math.round(done - t0) };)JS",
           [ticks, next](std::optional<Json> r, std::string error) {
               // The timer must be removed before `ticks` is deleted below, or its next tick would
               // use freed memory.
               g_source_remove(ticks->source);
               const Json expected = {"window", "export", "behind:true"};
               report("the window answers during a STEP export and commands keep their order",
                      r && r->value("order", Json()) == expected && ticks->count > 0, (r ? r->dump() : error) +
                      ", " + std::to_string(ticks->count) + " timer ticks");
               if (r) {
                   // A figure for the log only: no limit is applied to the duration or the gap.
                   // The division turns microseconds into milliseconds.
                   std::printf("smoke: figure step-export-2000-parts %d ms, %d ticks of 20 ms, longest main-loop gap %lld ms\n",
                               r->value("ms", 0), ticks->count, static_cast<long long>(ticks->longest_gap / 1000));
                   std::fflush(stdout);
               }
               delete ticks;
               next();
           });
    });
    // Navigations of another origin, frames of another origin and new windows are refused.
    g_steps.push_back([foreign, h](Next next) {
        // Counted before the script runs, so the comparison holds however many windows the program
        // has open.
        const int before = visible_toplevels();
        const Json target = foreign;
        // The navigation is put off with a timer so that the script can return its answer first.
        // The marker lives in the page's global object and would be lost with any new document.
        js(h + "window.__smokeMarker = 42; var t = " + target.dump() + R"JS(;
                window.open(t, "_blank");
                setTimeout(function () { location.href = t; }, 0);
                return true;)JS",
           [next, before](std::optional<Json>, std::string) {
               after_ms(2500, [next, before] {
                   // The string belongs to the web view and may change with it, so the capture
                   // below copies it for the later answer.
                   const char* uri = webkit_web_view_get_uri(view());
                   js("return window.__smokeMarker === 42 && location.href;", [next, before, uri = std::string(uri ? uri : "")](std::optional<Json> r, std::string) {
                       // Three things must agree: the view's address, the page's own location and
                       // the marker. The marker tells a refused navigation from one that left the
                       // page and came back to the same address.
                       report("navigation to another origin is refused",
                              uri == "tobrisk://app/" && r && *r == "tobrisk://app/", "view at " + uri);
                       report("new windows are refused", visible_toplevels() == before,
                              std::to_string(visible_toplevels()) + " windows");
                       next();
                   });
               });
           });
    });
    // A refused frame stays on its initial "about:blank", whose address the page may read. Had the
    // other origin loaded, reading the address would throw and the result would be "another
    // origin".
    g_steps.push_back(check("frame of another origin is refused",
                            h + "var t = " + Json(foreign).dump() + R"JS(;
                                 var f = document.createElement("iframe"); f.src = t; document.body.appendChild(f);
                                 await sleep(2500);
                                 var at; try { at = f.contentWindow.location.href; } catch (e) { at = "another origin"; }
                                 f.remove();
                                 return at;)JS",
                            [](const Json& r) { return r == "about:blank"; }));
    // The web process dies (kill -9): the host loads the start page again, the page says once
    // what happened, and the bridge of the new process answers. The host's log line is checked
    // by the script.
    g_steps.push_back([h](Next next) {
        // The mark lets the script below tell the old page from the new one, since both have the
        // same address. It has to be set before the process is killed.
        js(h + R"JS(window.__smokeOldPage = true; return true;)JS", [next](std::optional<Json>, std::string) {
            const std::vector<int> killed = kill_web_processes();
            std::printf("smoke: killed web process %s\n", killed.empty() ? "none" : std::to_string(killed[0]).c_str());
            std::fflush(stdout);
            // Shared by the timer and the script's answers; only the timer deletes it. An answer
            // sets `finished` instead, and the next tick frees the object and stops, so no tick
            // meets a deleted one.
            struct Wait { int polls = 0; bool asking = false, finished = false, killed = false; Next done; };
            g_timeout_add(250, [](gpointer p) -> gboolean {
                auto* wait = static_cast<Wait*>(p);
                if (wait->finished) {
                    delete wait;
                    return G_SOURCE_REMOVE;
                }
                // Ticks with a script pending are not counted, so the time the script itself
                // spends waiting for the notice does not use up the 240 polls.
                if (wait->asking) return G_SOURCE_CONTINUE;
                // With no process killed there is nothing to wait for, and the check fails on the
                // first tick. It is reached only when no script is pending, so deleting `wait`
                // here leaves no answer holding it.
                if (!wait->killed || ++wait->polls > 240) {
                    report("a new web process shows the start page after the old one died", false,
                           wait->killed ? "no new page within 60 s" : "no web process found");
                    wait->done();
                    delete wait;
                    return G_SOURCE_REMOVE;
                }
                wait->asking = true;
                // Returns null until a complete page without the old mark is there, then waits up
                // to 100 * 100 ms = 10 s for the notice. If the notice does not come, the script
                // still returns, with `notice` false, and the check fails with the details.
                js(R"JS(var ipc = window.__TOBRISK_IPC__;
                        if (window.__smokeOldPage || !ipc || document.readyState !== "complete") return null;
                        for (var i = 0; i < 100 && document.body.innerText.indexOf("The page was reloaded") < 0; i++) {
                          await new Promise(function (r) { setTimeout(r, 100); });
                        }
                        var text = document.body.innerText;
                        return { href: location.href, notice: text.indexOf("The page was reloaded") >= 0 && text.indexOf("Its web process crashed.") >= 0,
                                 downloads: await ipc.invoke("fs_get_downloads_dir"),
                                 window: await ipc.invoke("plugin:window|is_maximized", { label: "main" }) };)JS",
                   [wait](std::optional<Json> r, std::string) {
                       wait->asking = false;
                       // An error or a null answer leaves `finished` false, so the next tick asks
                       // again.
                       if (!r || r->is_null()) return;  // the old page, or none yet
                       report("a new web process shows the start page after the old one died, says so once and answers",
                              *r == Json{{"href", "tobrisk://app/"}, {"notice", true}, {"downloads", env("HOME") + "/Downloads"},
                                         {"window", false}},
                              r->dump());
                       wait->finished = true;
                       wait->done();
                   });
                return G_SOURCE_CONTINUE;
            }, new Wait{0, false, false, !killed.empty(), next});
        });
    });
    // A drag strip like the page frame's: a primary press asks the host to move the window, a
    // double click toggles maximise.
    g_steps.push_back([](Next next) {
        // Added after the web process has been replaced, because a strip in the old page would
        // have vanished with it. The press handler ignores other buttons and prevents the default
        // action, so the page does not start a text selection while the window is being moved.
        js(R"JS(var strip = document.createElement("div");
                strip.id = "smoke-drag";
                strip.style.cssText = "position:fixed;left:300px;top:0;width:300px;height:40px;z-index:99999";
                strip.addEventListener("mousedown", function (e) {
                  if (e.button !== 0) return;
                  e.preventDefault();
                  window.__TOBRISK_IPC__.invoke("plugin:window|start_dragging", { label: "main" });
                });
                strip.addEventListener("dblclick", function () {
                  window.__TOBRISK_IPC__.invoke("plugin:window|toggle_maximize", { label: "main" });
                });
                document.body.appendChild(strip);
                return true;)JS",
           [next](std::optional<Json>, std::string) { next(); });
    });
    // The last step: it does not call its `Next`. The line "smoke: ready" comes after the strip is
    // in place, so whoever waits for it can use the strip straight away.
    g_steps.push_back([](Next) {
        std::printf("smoke: ready\n");
        std::fflush(stdout);
        const std::string close_file = env("TOBRISK_SMOKE_DIR") + "/close";
        auto* path = new std::string(close_file);
        // Looks for the file every 200 ms without a time limit. The path is a heap copy because
        // the timer outlives the step, and it is freed just before the window is asked to close.
        g_timeout_add(200, [](gpointer p) -> gboolean {
            auto* file = static_cast<std::string*>(p);
            if (!g_file_test(file->c_str(), G_FILE_TEST_EXISTS)) return G_SOURCE_CONTINUE;
            delete file;
            close_main_window();
            return G_SOURCE_REMOVE;
        }, path);
    });
}

}  // namespace

extern "C" {

// GTK finds this function by its name when it loads the module, hence the C linkage. The checks
// are queued before `run_next`, which returns at once on an empty queue. If the page does not
// appear, a single failure is printed and no step runs.
G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
    when_page_shown(
        [] {
            report("page is shown", true);
            queue_checks();
            run_next();
        },
        [] { report("page is shown", false, "no page within 60 s"); });
}

}
