// A GTK module that view3d_smoke.sh loads into the real program (GTK_MODULES). It imports the
// board $TOBRISK_VIEW3D_BOARD through File > Import IDF... and its file dialog, as a user does,
// then answers the script through files in $TOBRISK_VIEW3D_DIR, so that every pointer action
// comes from the X server and the page gets no other input (with no board it imports nothing,
// prints "view3d: shown" once the page shows, and serves the files alone):
//   view3d: imported <status bar text>          once the board is in
//   view3d: FAIL <what>: <detail>               when the import does not finish
// For each file "where" that appears it deletes it and prints, in the window's pixels,
//   view3d: where <3D tab x> <y> <2D tab x> <y> <view x> <view y> <view w> <view h> <mode> <grip x> <y>
// with the centres of the 3D and 2D tabs, the board view's box, the mode shown ("2d" or "3d") and
// the centre of the split's grip,
// or "view3d: where none" while no view shows; for a
// file "theme" it switches the theme through the page's own toggle and prints
// "view3d: theme <dark|light>"; for "js" it runs the function body in "js.body" and prints
// "view3d: js <JSON result>"; for "pick" the next file dialog chooses the path in "pick.path";
// for "close" it closes the window.
#include "page_driver.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace tobrisk::desktop;

void say(const std::string& line) {
    std::printf("view3d: %s\n", line.c_str());
    std::fflush(stdout);
}

const char* kImport = R"JS(
  var sleep = function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); };
  var press = function (el) {
    var r = el.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
    var o = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, button: 0, isPrimary: true, pointerType: "mouse" };
    el.dispatchEvent(new PointerEvent("pointerdown", Object.assign({ buttons: 1 }, o)));
    el.dispatchEvent(new MouseEvent("mousedown", Object.assign({ buttons: 1 }, o)));
    el.dispatchEvent(new PointerEvent("pointerup", o));
    el.dispatchEvent(new MouseEvent("mouseup", o));
    el.dispatchEvent(new MouseEvent("click", o));
  };
  var item = function (label) {
    return Array.from(document.querySelectorAll('[role="menuitem"]')).find(function (e) { return e.textContent.trim() === label; });
  };
  var status = function () {
    var s = document.querySelector('[role="status"]');
    return s ? s.textContent : "";
  };
  for (var i = 0; i < 400; i++) {
    var entry = item("Import IDF...");
    if (entry && entry.getAttribute("aria-disabled") !== "true") { press(entry); break; }
    var menu = item("File");
    if (menu && !entry) press(menu);
    await sleep(50);
  }
  for (var j = 0; j < 1200; j++) {
    if (/\d components/.test(status())) return status();
    await sleep(100);
  }
  return "no board: " + status();
)JS";

const char* kWhere = R"JS(
  var tabs = Array.from(document.querySelectorAll('[role="tab"]'));
  var tab = tabs.find(function (e) { return e.textContent.trim() === "3D"; });
  var flat = tabs.find(function (e) { return e.textContent.trim() === "2D"; });
  var view = document.querySelector('[data-testid="board-3d-view"]') || document.querySelector('[data-testid="board-2d-view"]');
  if (!tab || !flat || !view) return null;
  var t = tab.getBoundingClientRect(), f = flat.getBoundingClientRect(), v = view.getBoundingClientRect();
  // The grip between the left panel and the board view: the upright one nearest the view's left edge.
  var grips = Array.from(document.querySelectorAll('[role="separator"][aria-orientation="vertical"]'))
    .map(function (e) { return e.getBoundingClientRect(); })
    .sort(function (a, b) { return Math.abs(a.right - v.left) - Math.abs(b.right - v.left); });
  var g = grips[0];
  if (!g) return null;
  return { tab: [t.left + t.width / 2, t.top + t.height / 2], flat: [f.left + f.width / 2, f.top + f.height / 2],
           grip: [g.left + g.width / 2, g.top + g.height / 2], view: [v.left, v.top, v.width, v.height],
           mode: tab.getAttribute("aria-selected") === "true" ? "3d" : "2d" };
)JS";

const char* kTheme = R"JS(
  var toggle = document.querySelector('[aria-label="Switch to dark theme"], [aria-label="Switch to light theme"]');
  if (!toggle) return "no toggle";
  toggle.click();
  await new Promise(function (r) { setTimeout(r, 300); });
  return document.documentElement.classList.contains("dark") ? "dark" : "light";
)JS";

// Page pixels to the toplevel window's pixels.
void to_window(double x, double y, int& wx, int& wy) {
    GtkWidget* web = GTK_WIDGET(view());
    gtk_widget_translate_coordinates(web, gtk_widget_get_toplevel(web), static_cast<int>(x), static_cast<int>(y), &wx, &wy);
}

void tell_where() {
    js(kWhere, [](std::optional<Json> r, std::string error) {
        // None while the view's code is still loading.
        if (!r || r->is_null()) {
            say("where none " + (r ? std::string("") : error));
            return;
        }
        int tx = 0, ty = 0, fx = 0, fy = 0, gx = 0, gy = 0, vx = 0, vy = 0;
        to_window((*r)["grip"][0].get<double>(), (*r)["grip"][1].get<double>(), gx, gy);
        to_window((*r)["tab"][0].get<double>(), (*r)["tab"][1].get<double>(), tx, ty);
        to_window((*r)["flat"][0].get<double>(), (*r)["flat"][1].get<double>(), fx, fy);
        to_window((*r)["view"][0].get<double>(), (*r)["view"][1].get<double>(), vx, vy);
        say("where " + std::to_string(tx) + " " + std::to_string(ty) + " " + std::to_string(fx) + " " + std::to_string(fy) +
            " " + std::to_string(vx) + " " + std::to_string(vy) +
            " " + std::to_string(static_cast<int>((*r)["view"][2].get<double>())) + " " +
            std::to_string(static_cast<int>((*r)["view"][3].get<double>())) + " " + (*r)["mode"].get<std::string>() + " " +
            std::to_string(gx) + " " + std::to_string(gy));
    });
}

// Answers the script's request files, one at a time, until "close".
void serve(const std::string& dir) {
    auto* folder = new std::string(dir);
    g_timeout_add(100, [](gpointer p) -> gboolean {
        const std::string& d = *static_cast<std::string*>(p);
        for (const char* name : {"where", "theme", "js", "pick", "close"}) {
            const std::string file = d + "/" + name;
            if (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) continue;
            std::remove(file.c_str());
            if (std::string(name) == "where") tell_where();
            else if (std::string(name) == "pick") {
                std::ifstream in(file + ".path");
                std::string path;
                std::getline(in, path);
                answer_next_file_dialog(path);
                say("pick " + path);
            } else if (std::string(name) == "js") {
                std::ifstream in(file + ".body");
                std::stringstream body;
                body << in.rdbuf();
                js(body.str(), [](std::optional<Json> r, std::string error) { say("js " + (r ? r->dump() : "failed: " + error)); });
            } else if (std::string(name) == "theme")
                js(kTheme, [](std::optional<Json> r, std::string error) { say("theme " + (r ? r->get<std::string>() : error)); });
            else {
                delete static_cast<std::string*>(p);
                close_main_window();
                return G_SOURCE_REMOVE;
            }
        }
        return G_SOURCE_CONTINUE;
    }, folder);
}

void start() {
    const std::string board = env("TOBRISK_VIEW3D_BOARD");
    const std::string dir = env("TOBRISK_VIEW3D_DIR");
    if (board.empty()) {
        // A start that opens what the page opens by itself (the last project), then serves.
        say("shown");
        serve(dir);
        return;
    }
    answer_next_file_dialog(board);
    js(kImport, [dir](std::optional<Json> r, std::string error) {
        if (r && r->is_string() && r->get<std::string>().rfind("no board", 0) != 0) say("imported " + r->get<std::string>());
        else say("FAIL the board imports: " + (r ? r->dump() : error));
        serve(dir);
    });
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
    when_page_shown(start, [] { say("FAIL the page shows: no page within 60 s"); });
}

}
