// The GTK module that the desktop benchmark (desktop_bench.sh) loads into the real program
// (GTK_MODULES), so the program itself carries no benchmark hooks. Once the main window shows
// its page, it runs every scenario of the table below once, in order, answering the program's
// file dialogs itself, and prints one record per figure for scripts/bench.d/lib/format.mjs:
//   sample <name> <value> <unit>        target <name> <value> <unit>
// then closes the window through the page's bridge. One program start is one run.
//   TOBRISK_BENCH_LAUNCHED_MS  wall-clock time (Unix ms) at which the program was started
//   TOBRISK_FIXTURES           the fixtures folder; dialog answers are relative to it
//   TOBRISK_BENCH_TIMEOUT_S    how long a row may take before it is reported unfinished (60)
//   BENCH_SMAPS                a folder for a copy of the web process's mappings at each memory
//                              figure (<figure>.smaps): where its memory is (smaps_summary.mjs
//                              sums a file up by library and region size, against the floor's)
#include "input_probe.h"
#include "page_driver.h"
#include "process_figures.h"

#include <errno.h>
#include <glib/gstdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tobrisk::desktop;

double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

// ---- What the harness reads itself -------------------------------------------------------

/// The pid of the program's web process (a child named WebKitWebProcess), or 0.
int web_process_pid() { return tobrisk::bench::child_pid(getpid(), "WebKitWebProces"); }

/// A "VmHWM", "VmRSS" or "RssAnon" line of the web process's status, in MB; nothing when unreadable.
std::optional<double> web_process_memory_mb(const std::string& field) {
    return tobrisk::bench::status_mb(web_process_pid(), field);
}

/// CPU time used so far by the program and its web process together, in seconds: a figure
/// that a busy machine stretches far less than wall time.
double cpu_seconds() {
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    double total = static_cast<double>(self.ru_utime.tv_sec + self.ru_stime.tv_sec) +
                   static_cast<double>(self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1e6;
    if (const int pid = web_process_pid()) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command name, which is in parentheses and may hold blanks.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) ticks += std::atof(field.c_str());  // utime, stime
        }
        total += ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return total;
}

/// Each process's resident memory (kProcessRoles order): on the empty Home, after the import.
template <size_t Role>
std::optional<double> resident_mb() {
    const tobrisk::bench::ProcessRole& role = tobrisk::bench::kProcessRoles[Role];
    return tobrisk::bench::status_mb(role.child ? tobrisk::bench::child_pid(getpid(), role.child) : getpid(), "VmRSS");
}

// The longest time the program's main loop went without running, from its first turn until the
// figure below reads it (Home ready): while it stalls, the page's requests and commands wait.
double g_loop_last_turn_ms = 0, g_loop_longest_stall_ms = 0;
bool g_loop_watched = true;

gboolean watch_main_loop(gpointer) {
    const double now = now_ms();
    if (g_loop_last_turn_ms > 0) g_loop_longest_stall_ms = std::max(g_loop_longest_stall_ms, now - g_loop_last_turn_ms);
    g_loop_last_turn_ms = now;
    return g_loop_watched ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

std::optional<double> longest_main_loop_stall_ms() {
    g_loop_watched = false;
    return g_loop_longest_stall_ms;
}

std::optional<double> web_process_peak_mb() { return web_process_memory_mb("VmHWM"); }
std::optional<double> web_process_resident_mb() { return web_process_memory_mb("VmRSS"); }
std::optional<double> web_process_anonymous_mb() { return web_process_memory_mb("RssAnon"); }

// ---- The scenarios -------------------------------------------------------------------------

/// Where a figure's clock starts.
enum class From {
    Launch,  // the program's start (TOBRISK_BENCH_LAUNCHED_MS)
    Action,  // just before the scenario's action runs in the page
    Accept,  // when the harness accepts the file dialog the action opened
};

struct Scenario {
    const char* name;
    const char* unit;  // "s" for times (measured in ms, printed in s); anything else for `native`
    double target;     // at most; 0 for none
    From from;
    const char* dialog;  // the file the next file dialog is answered with, under the fixtures; or nullptr
    const char* action;  // page script (statements, may await) that starts the work
    const char* until;   // page expression (may be a promise) that is true once the work is done, or the
                         // page's own record of when it ended (Unix ms); polled once per frame
    std::optional<double> (*native)();  // or: the figure the harness reads itself once `until` holds
    // An input row (kInputRows): the action runs this many times, each time leaving in `probe`
    // what the input-latency probe sends and where it watches; `after` (page script) undoes it.
    int repeats = 0;
    const char* after = nullptr;
};

// A page script that measures the 2D view's redraw: each frame sends one middle-button move
// ("pan") or wheel notch ("zoom") and times from the frame's first callback to one queued after
// the view's own draw; the median (or the 95th percentile) of 60 frames, after 10 to warm up, is
// left in `frameMs`.
const char* const kViewFrames2d = R"JS(
      var kind = KIND;
      var canvas = document.querySelector('canvas[aria-label="2D board view"]');
      var r = canvas.getBoundingClientRect(), cx = r.left + r.width / 2, cy = r.top + r.height / 2;
      var times = [];
      if (kind === "pan") canvas.dispatchEvent(new MouseEvent("mousedown", { button: 1, clientX: cx, clientY: cy, bubbles: true, cancelable: true }));
      for (var i = 0; i < 70; i++) {
        await new Promise(function (resolve) {
          requestAnimationFrame(function () {
            var start = 0;
            requestAnimationFrame(function () { start = performance.now(); });
            var dx = (i % 10 < 5 ? 1 : -1) * 4 * (i % 5);
            if (kind === "pan") canvas.dispatchEvent(new MouseEvent("mousemove", { button: 1, clientX: cx + dx, clientY: cy + dx / 2, bubbles: true }));
            else canvas.dispatchEvent(new WheelEvent("wheel", { deltaY: i % 2 ? 100 : -100, clientX: cx + dx, clientY: cy, bubbles: true, cancelable: true }));
            var at = i;
            requestAnimationFrame(function () { if (at >= 10) times.push(performance.now() - start); resolve(); });
          });
        });
      }
      if (kind === "pan") canvas.dispatchEvent(new MouseEvent("mouseup", { button: 1, clientX: cx, clientY: cy, bubbles: true }));
      times.sort(function (a, b) { return a - b; });
      var frameMs = times[PICK];
    )JS";

const char* const kMedian = "Math.floor(times.length / 2)";
const char* const kP95 = "Math.ceil(times.length * 0.95) - 1";

// A frame-timing script with its statistic (`kMedian` or `kP95`) in place of PICK.
std::string with_pick(std::string script, const char* pick) {
    return script.replace(script.find("PICK"), 4, pick);
}

std::string view_frames_2d(const char* kind, const char* pick) {
    std::string script = kViewFrames2d;
    script.replace(script.find("KIND"), 4, Json(kind).dump());
    return with_pick(script, pick);
}
const std::string kViewFramesPan = view_frames_2d("pan", kMedian);
const std::string kViewFramesPanP95 = view_frames_2d("pan", kP95);
const std::string kViewFramesZoom = view_frames_2d("zoom", kMedian);
const std::string kViewFramesZoomP95 = view_frames_2d("zoom", kP95);

// The 3D view's frame interval while orbiting, over 35 frames once it has shown for 3 s (switching
// to it first): a left-button drag across the canvas, one pointer move per frame. The view draws
// only when something changed, so an idle view would time nothing.
const char* const kViewFrames3d = R"JS(
      var tab = Array.from(document.querySelectorAll('[role="tab"]')).find(function (e) { return e.textContent.trim() === "3D"; });
      if (tab.getAttribute("aria-selected") !== "true") { bench.press(tab); await bench.sleep(3000); }
      var canvas = document.querySelector('[data-testid="board-3d-view"] canvas');
      var r = canvas.getBoundingClientRect(), x0 = r.left + r.width / 3, y0 = r.top + r.height / 2;
      var pointer = function (type, x, y, buttons) {
        canvas.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y,
          button: 0, buttons: buttons, pointerId: 1, isPrimary: true, pointerType: "mouse" }));
      };
      pointer("pointerdown", x0, y0, 1);
      var times = [], last = performance.now();
      for (var i = 0; i < 40; i++) {
        pointer("pointermove", x0 + 3 * i, y0 + (i % 20) - 10, 1);
        await new Promise(function (resolve) { requestAnimationFrame(resolve); });
        var t = performance.now();
        if (i >= 5) times.push(t - last);
        last = t;
      }
      pointer("pointerup", x0 + 120, y0, 0);
      times.sort(function (a, b) { return a - b; });
      var frameMs = times[PICK];
    )JS";

const std::string kViewFrames3dMedian = with_pick(kViewFrames3d, kMedian);
const std::string kViewFrames3dP95 = with_pick(kViewFrames3d, kP95);

// The component list's frame interval in a fast scroll (160 px a frame, about 340 rows a
// second) with every group open (a search all part numbers match), over 120 frames after 10 to
// start; the search is cleared afterwards.
const char* const kListScrollFrames = R"JS(
      var input = document.querySelector('input[aria-label="Search components"]');
      var setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      var search = function (text) { setValue.call(input, text); input.dispatchEvent(new Event("input", { bubbles: true })); };
      var frame = function () { return new Promise(function (resolve) { requestAnimationFrame(resolve); }); };
      search("pn-");
      await bench.sleep(500);
      var scroller = document.querySelector('[role="grid"][aria-label="Components"]');
      scroller.scrollTop = 0;
      await frame(); await frame();
      var times = [], last = performance.now();
      for (var i = 0; i < 130; i++) {
        scroller.scrollTop += 160;
        await frame();
        var t = performance.now();
        if (i >= 10) times.push(t - last);
        last = t;
      }
      search("");
      await bench.sleep(300);
      times.sort(function (a, b) { return a - b; });
      var frameMs = times[PICK];
    )JS";

const std::string kListScrollMedian = with_pick(kListScrollFrames, kMedian);
const std::string kListScrollP95 = with_pick(kListScrollFrames, kP95);


// ---- Input rows: real X input, timed to the first changed pixel --------------------------------
// Each repeat's action leaves `probe` = { mode: "press" | "drag" | "orbit", at: [x, y] (page
// pixels), region: [x, y, w, h] (what must change), drag: [dx, dy], tail: [...] (the probe's
// last arguments: "button", "N" or "key", "KEYSYM") }; the harness runs the probe
// (input_latency.cpp) at those places on the screen and prints the milliseconds as seconds.
// scripts/bench.d/desktop.sh pairs each row with its floor from the same run (the menu floor for
// menus, dialogs, tabs, the list and the panel; the canvas floor for the 2D view's steps).

// Closes whatever menu or dialog is open, as Escape does, and waits until it has gone (a dialog
// kept in the page while closed is hidden, not gone).
const char* const kCloseMenus = R"JS(
      var shown = function () {
        return Array.from(document.querySelectorAll('[role="menu"], [role="dialog"], [role="alertdialog"]')).some(function (e) {
          return e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden";
        });
      };
      for (var i = 0; i < 40 && shown(); i++) {
        (document.activeElement || document.body).dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
        await bench.sleep(50);
      }
      await bench.sleep(300);
    )JS";

// The File menu: a press on its title; the region is where its first items show.
const char* const kFileMenuProbe = R"JS(
      var t = bench.menuItem("File"), r = t.getBoundingClientRect();
      var probe = { mode: "press", at: bench.centre(t), region: [r.left, r.bottom + 12, 160, 80] };
    )JS";

// The stack-up editor's dialog from the Tool menu: the menu is opened by script, the probe
// clicks the item; the region is the middle of the window, where the dialog shows.
const char* const kStackupDialogProbe = R"JS(
      for (var i = 0; i < 100 && !bench.menuItem("PCB Stackup Editor..."); i++) { bench.press(bench.menuItem("Tool")); await bench.sleep(100); }
      await bench.sleep(300);
      var item = bench.menuItem("PCB Stackup Editor...");
      var probe = { mode: "press", at: bench.centre(item), region: [innerWidth / 2 - 150, innerHeight / 2 - 100, 300, 200] };
    )JS";

// The About dialog from the Help menu, opened as the stack-up editor is: a small dialog over the
// same window-wide backdrop.
const char* const kAboutDialogProbe = R"JS(
      for (var i = 0; i < 100 && !bench.menuItem("关于"); i++) { bench.press(bench.menuItem("Help")); await bench.sleep(100); }
      await bench.sleep(300);
      var item = bench.menuItem("关于");
      var probe = { mode: "press", at: bench.centre(item), region: [innerWidth / 2 - 150, innerHeight / 2 - 100, 300, 200] };
    )JS";

// A component row of the list (another one each repeat; a group opened first if none shows, which
// selects the group):
// the region is the property panel's head and first fields.
const char* const kListRowProbe = R"JS(
      var rows = await bench.componentRows();
      var row = rows()[(window.__benchRow = ((window.__benchRow || 0) + 1) % 3)];
      var panel = document.querySelector('[aria-label="Component properties"]').getBoundingClientRect();
      var probe = { mode: "press", at: bench.centre(row), region: [panel.left, panel.top, Math.min(panel.width, 300), Math.min(panel.height, 160)] };
    )JS";

// The same press, timed to the 2D view: the region is the pressed row's part on the canvas, found
// beforehand as the pixels that selecting that row by script changes from no selection (Escape).
// On this dense board most parts lie under later ones, so the rows shown are tried in turn until
// one whose part shows; the probe then presses it with nothing selected.
const char* const kListRow2dProbe = R"JS(
      var rows = await bench.componentRows();
      var c = document.querySelector('[data-testid="board-2d-view"] canvas'), cr = c.getBoundingClientRect();
      var pixels = function () { return new Uint32Array(c.getContext("2d").getImageData(0, 0, c.width, c.height).data.buffer); };
      var clear = async function () {
        window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
        await bench.sleep(500);
      };
      await clear();
      var none = pixels(), row = null, box = null, shown = rows();
      window.__benchRow2d = window.__benchRow2d || 0;
      for (var tried = 0; tried < shown.length && !box; tried++) {
        row = shown[window.__benchRow2d++ % shown.length];
        // Pressed where a pointer would press it: the row's handlers are on what lies there.
        var at = bench.centre(row);
        bench.press(document.elementFromPoint(at[0], at[1]));
        await bench.sleep(500);
        var now = pixels();
        for (var p = 0; p < now.length; p++) {
          if (now[p] === none[p]) continue;
          var x = p % c.width, y = Math.floor(p / c.width);
          box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
        }
      }
      await clear();
      var probe = { mode: "press", at: bench.centre(row), region: box && [cr.left + box[0], cr.top + box[1], box[2] - box[0] + 1, box[3] - box[1] + 1] };
    )JS";

// Two rows pressed 60 ms apart, as one clicking through the list does: timed from the second
// press to the property panel showing the second row's part. The board views follow the first
// selection after the panel has painted it, about 30 to 60 ms after its press (their work then
// is what the second press meets).
const char* const kListRowSecondProbe = R"JS(
      var rows = await bench.componentRows();
      // A third row selected first (the panel shows a part, as while clicking through), so that
      // the panel changes on each press.
      var k = (window.__benchRowSecond = ((window.__benchRowSecond || 0) + 1) % 3);
      var at = bench.centre(rows()[(k + 2) % 3]);
      bench.press(document.elementFromPoint(at[0], at[1]));
      await bench.sleep(500);
      var panel = document.querySelector('[aria-label="Component properties"]').getBoundingClientRect();
      var probe = { mode: "press", at: bench.centre(rows()[k]), next: bench.centre(rows()[(k + 1) % 3]),
        region: [panel.left, panel.top, Math.min(panel.width, 300), Math.min(panel.height, 160)], tail: ["60"] };
    )JS";

// A key typed into the selected component's power field (focused by script, its caret at the
// end): the region is the field.
const char* const kPropertyEditProbe = R"JS(
      var field = document.getElementById(Array.from(document.querySelectorAll('[aria-label="Component properties"] label')).find(function (l) {
        return l.textContent.startsWith("Power Dissipation (W)");
      }).htmlFor);
      field.focus();
      field.setSelectionRange(field.value.length, field.value.length);
      await bench.sleep(300);
      var r = field.getBoundingClientRect();
      var probe = { mode: "press", at: bench.centre(field), region: [r.left, r.top, r.width, r.height], tail: ["key", "5"] };
    )JS";
// Four keys typed 15 ms apart into the same field, timed from the last one's press to its pixels:
// what a fast typist's later keys wait for behind the work of the first ones.
const std::string kTypingLastKeyProbe = [] {
    std::string probe = kPropertyEditProbe;
    const std::string key = R"(["key", "5"])";
    return probe.replace(probe.find(key), key.size(), R"(["keys", "1234"])");
}();
const char* const kBlur = "document.activeElement && document.activeElement.blur(); await bench.sleep(300);";

// The 2D view: one wheel step (in, out, in) and one middle-button drag step at its centre; the
// region is its centre, 400 x 300, as the canvas floor's.
const char* const k2dWheelProbe = R"JS(
      var c = document.querySelector('[data-testid="board-2d-view"] canvas'), r = c.getBoundingClientRect();
      var mid = bench.centre(c);
      window.__benchWheel = (window.__benchWheel || 0) + 1;
      var probe = { mode: "press", at: mid, region: [mid[0] - 200, mid[1] - 150, 400, 300], tail: ["button", window.__benchWheel % 2 ? "4" : "5"] };
    )JS";
const char* const k2dPanProbe = R"JS(
      var c = document.querySelector('[data-testid="board-2d-view"] canvas'), mid = bench.centre(c);
      var probe = { mode: "drag", at: mid, drag: [24, 12], region: [mid[0] - 200, mid[1] - 150, 400, 300], tail: ["button", "2"] };
    )JS";

// Typing then clicking the next field at once, as a user does: "0.125" into the selected
// component's power, then a click into its height and "1.5". The figure is how many characters
// did not land in the field they were typed into (0 when both fields read as typed).
const char* const kTypingProbe = R"JS(
      var field = function (label) {
        var l = Array.from(document.querySelectorAll('[aria-label="Component properties"] label')).find(function (e) { return e.textContent.startsWith(label); });
        return l && document.getElementById(l.htmlFor);
      };
      var setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      var clear = function (input) { setValue.call(input, ""); input.dispatchEvent(new Event("input", { bubbles: true })); };
      var power = field("Power Dissipation (W)"), height = field("Height (mm)");
      clear(power); clear(height);
      document.activeElement && document.activeElement.blur();
      // The panel scrolls: both fields in sight, one under the other.
      power.scrollIntoView({ block: "start" });
      await bench.sleep(500);
      var probe = { mode: "type", at: bench.centre(power), text: "0.125", to: bench.centre(height), then: "1.5" };
    )JS";
const char* const kTypingCheck = R"JS(
      await bench.sleep(1500);
      var field = function (label) {
        var l = Array.from(document.querySelectorAll('[aria-label="Component properties"] label')).find(function (e) { return e.textContent.startsWith(label); });
        return document.getElementById(l.htmlFor).value;
      };
      var misplaced = function (got, want) {
        var same = 0;
        while (same < got.length && same < want.length && got[same] === want[same]) same++;
        return Math.max(got.length, want.length) - same;
      };
      var power = field("Power Dissipation (W)"), height = field("Height (mm)");
      if (power !== "0.125" || height !== "1.5") console.log("typing row: power " + JSON.stringify(power) + ", height " + JSON.stringify(height));
      return misplaced(power, "0.125") + misplaced(height, "1.5");
    )JS";

// Back to the 2D tab from the 3D view (shown by script first and given time to draw): the region
// is the view's centre. "-drawn" is the last change there: the whole board drawn.
const char* const kTabProbe = R"JS(
      await bench.tab("3D"); await bench.sleep(1500);
      var tab = bench.tabNamed("2D"), v = document.querySelector('[data-testid="board-3d-view"]').getBoundingClientRect();
      var probe = { mode: "show", at: bench.centre(tab), region: [v.left + v.width / 2 - 200, v.top + v.height / 2 - 150, 400, 300] };
    )JS";
// To the 3D tab from the 2D view, the same way. Its first change can be the view's background
// alone; "-drawn" is the board drawn in 3D. The first repeat is the view's first showing.
const char* const kTab3dProbe = R"JS(
      await bench.tab("2D"); await bench.sleep(1500);
      var tab = bench.tabNamed("3D"), v = document.querySelector('[data-testid="board-2d-view"]').getBoundingClientRect();
      var probe = { mode: "show", at: bench.centre(tab), region: [v.left + v.width / 2 - 200, v.top + v.height / 2 - 150, 400, 300] };
    )JS";

// Orbiting the 3D view: a 1.5 s drag, then the pointer held still (the probe's "orbit").
const char* const kOrbitProbe = R"JS(
      await bench.tab("3D"); await bench.sleep(2000);
      var c = document.querySelector('[data-testid="board-3d-view"] canvas'), mid = bench.centre(c);
      var probe = { mode: "orbit", at: [mid[0] - 100, mid[1]], region: [mid[0] - 200, mid[1] - 150, 400, 300] };
    )JS";
const char* const kBack2d = R"JS(await bench.tab("2D"); await bench.sleep(1000);)JS";

// The Components Library's Add Part dialog (the page opened from the menu first).
const char* const kAddPartProbe = R"JS(
      if (location.pathname.indexOf("/library") !== 0) { await bench.menu("Library", "Components Library"); await bench.sleep(2000); }
      var add = Array.from(document.querySelectorAll("button")).find(function (b) { return b.textContent.trim() === "Add New Part"; });
      var probe = { mode: "press", at: bench.centre(add), region: [innerWidth / 2 - 150, innerHeight / 2 - 100, 300, 200] };
    )JS";



// The scenarios, run in this order in every program start, so a row may rely on the rows above
// it (the memory rows read the web process after the import). To measure a feature, add a row:
// name the figure, give the page script that starts it (`bench.menu("File", "Import IDF...")`
// clicks a menu item as a user does; the helpers are in kPageHelpers), the file the harness
// picks when a file dialog opens, and the expression that ends the measurement (the status bar's
// text, an element shown, a file written: `await bench.exists(path)`). A timed row also prints
// "<name>-cpu", the CPU time the program and its web process (all their threads) spent from the
// figure's start to its end,
// and one that answers a dialog "<name>-from-menu", timed from the action.
const Scenario kScenarios[] = {
    {"desktop-launch-to-home-paint", "s", 1.5, From::Launch, nullptr, "", "bench.firstPaint()", nullptr},
    // Home is usable once its menu bar has hydrated (kHomeReadyWatch records when).
    {"desktop-launch-to-home-ready", "s", 0, From::Launch, nullptr, "", "window.__benchHomeReadyAt || false", nullptr},
    {"desktop-launch-longest-main-loop-stall", "ms", 0, From::Action, nullptr, "", "true", longest_main_loop_stall_ms},
    // Each process on the empty Home, half a second after it is usable (as the floor is read).
    {"desktop-home-program-resident-memory", "MB", 0, From::Action, nullptr, "await bench.sleep(500);", "true",
     resident_mb<0>},
    {"desktop-home-web-process-resident-memory", "MB", 0, From::Action, nullptr, "", "true", resident_mb<1>},
    // Of that, the anonymous pages (the page's script heap, the allocators, pixel buffers); the
    // rest is the libraries' file pages, the floor's too.
    {"desktop-home-web-process-anonymous-memory", "MB", 0, From::Action, nullptr, "", "true", web_process_anonymous_mb},
    {"desktop-home-network-process-resident-memory", "MB", 0, From::Action, nullptr, "", "true", resident_mb<2>},
    // Input on the empty board.
    {"desktop-input-file-menu-empty", "s", 0, From::Action, nullptr, kFileMenuProbe, "", nullptr, 3, kCloseMenus},
    {"desktop-input-dialog-empty", "s", 0, From::Action, nullptr, kStackupDialogProbe, "", nullptr, 3, kCloseMenus},
    {"desktop-input-about-dialog", "s", 0, From::Action, nullptr, kAboutDialogProbe, "", nullptr, 3, kCloseMenus},
    {"desktop-idf-import-bench10k", "s", 0.3, From::Accept, "idf/bench10k.emn",
     R"JS(await bench.menu("File", "Import IDF...");)JS", R"JS(/(^|\D)10,?000 components/.test(bench.statusText()))JS",
     nullptr},
    // The same import until the whole board shows: the list holds rows and the 2D view has drawn
    // (a patch at its centre is no longer blank). Measured from that import's Accept.
    {"desktop-idf-import-bench10k-board-shown", "s", 0, From::Accept, nullptr, "", R"JS((function () {
       if (!document.querySelector('[aria-label="Component list"] [role="row"]')) return false;
       var c = document.querySelector('[data-testid="board-2d-view"] canvas');
       if (!c || c.width < 32 || c.height < 32) return false;
       var d = c.getContext("2d").getImageData((c.width >> 1) - 16, (c.height >> 1) - 16, 32, 32).data;
       for (var i = 3; i < d.length; i += 4) if (d[i] !== 0) return true;
       return false;
     })())JS", nullptr},
    // The autosave of the new project ends the import's work; it sends the whole project. The
    // memory is read once it has settled: the page idle for 2 s after the autosave was written
    // (the script engine's collector and the allocators' scavengers run on timers of their own).
    {"desktop-web-process-peak-memory", "MB", 400, From::Action, nullptr, "",
     R"JS((await bench.exists(bench.home + "/.tobrisk/bench10k.brevix")) && (await bench.sleep(2000), true))JS",
     web_process_peak_mb},
    {"desktop-web-process-resident-memory", "MB", 200, From::Action, nullptr, "", "true", web_process_resident_mb},
    {"desktop-web-process-anonymous-memory", "MB", 0, From::Action, nullptr, "", "true", web_process_anonymous_mb},
    {"desktop-idf-program-resident-memory", "MB", 0, From::Action, nullptr, "", "true", resident_mb<0>},
    {"desktop-idf-network-process-resident-memory", "MB", 0, From::Action, nullptr, "", "true", resident_mb<2>},
    // Input on the imported board.
    {"desktop-input-file-menu-bench10k", "s", 0, From::Action, nullptr, kFileMenuProbe, "", nullptr, 3, kCloseMenus},
    {"desktop-input-dialog-bench10k", "s", 0, From::Action, nullptr, kStackupDialogProbe, "", nullptr, 3, kCloseMenus},
    {"desktop-input-list-row-bench10k", "s", 0, From::Action, nullptr, kListRowProbe, "", nullptr, 3, "await bench.sleep(300);"},
    {"desktop-input-list-row-second-bench10k", "s", 0, From::Action, nullptr, kListRowSecondProbe, "", nullptr, 3,
     "await bench.sleep(300);"},
    {"desktop-input-list-row-2d-bench10k", "s", 0, From::Action, nullptr, kListRow2dProbe, "", nullptr, 3, "await bench.sleep(300);"},
    {"desktop-input-property-edit-bench10k", "s", 0, From::Action, nullptr, kPropertyEditProbe, "", nullptr, 3, kBlur},
    {"desktop-input-typing-last-key-bench10k", "s", 0, From::Action, nullptr, kTypingLastKeyProbe.c_str(), "", nullptr, 3, kBlur},
    {"desktop-input-typing-misplaced-bench10k", "chars", 0, From::Action, nullptr, kTypingProbe, "", nullptr, 3, kTypingCheck},
    {"desktop-input-2d-wheel-bench10k", "s", 0, From::Action, nullptr, k2dWheelProbe, "", nullptr, 3, "await bench.sleep(500);"},
    {"desktop-input-2d-pan-bench10k", "s", 0, From::Action, nullptr, k2dPanProbe, "", nullptr, 3, "await bench.sleep(500);"},
    {"desktop-input-tab-3d-bench10k", "s", 0, From::Action, nullptr, kTab3dProbe, "", nullptr, 3, "await bench.sleep(300);"},
    {"desktop-input-tab-2d-bench10k", "s", 0, From::Action, nullptr, kTabProbe, "", nullptr, 3, "await bench.sleep(300);"},
    // The web process once both views have been shown, back in 2D and idle for 2 s.
    {"desktop-views-shown-web-process-resident-memory", "MB", 0, From::Action, nullptr, "await bench.sleep(2000);", "true",
     web_process_resident_mb},
    {"desktop-views-shown-web-process-anonymous-memory", "MB", 0, From::Action, nullptr, "", "true", web_process_anonymous_mb},
    {"desktop-input-3d-orbit-bench10k", "s", 0, From::Action, nullptr, kOrbitProbe, "", nullptr, 2, kBack2d},
    // The component list of the IDF board (its part numbers all hold "pn-") scrolled fast: the
    // interval between its frames, at most one 60 Hz frame while every frame's work ends within
    // its own.
    {"desktop-list-scroll-frame-bench10k", "s", 0.0167, From::Action, nullptr, kListScrollMedian.c_str(), "actionAt + frameMs", nullptr},
    {"desktop-list-scroll-frame-bench10k-p95", "s", 0.0167, From::Action, nullptr, kListScrollP95.c_str(), "actionAt + frameMs", nullptr},
    // The synthetic 10,000-component ODB++ job that scripts/bench.d/odb.sh also reads in Node; the
    // archive goes to the page's worker, so the figure includes the worker's parse.
    {"desktop-odb-import-bench10k", "s", 0.6, From::Accept, "$TOBRISK_BENCH_ODB_ARCHIVE",
     R"JS(await bench.menu("File", "Import ODB++...");)JS",
     R"JS(bench.statusText().includes("odb10k.tgz") && /(^|\D)10,?000 components/.test(bench.statusText()))JS", nullptr},
    // The board views on the imported board: the median time of the 2D view's redraw per frame
    // while panning and while wheel zooming at the fitted view, and the median frame interval of
    // the 3D view while orbiting. Each action leaves
    // its median in `frameMs`; the figure is that time.
    {"desktop-2d-pan-frame-bench10k", "s", 0.016, From::Action, nullptr, kViewFramesPan.c_str(), "actionAt + frameMs", nullptr},
    {"desktop-2d-zoom-frame-bench10k", "s", 0.016, From::Action, nullptr, kViewFramesZoom.c_str(), "actionAt + frameMs", nullptr},
    {"desktop-2d-pan-frame-bench10k-p95", "s", 0.016, From::Action, nullptr, kViewFramesPanP95.c_str(), "actionAt + frameMs", nullptr},
    {"desktop-2d-zoom-frame-bench10k-p95", "s", 0.016, From::Action, nullptr, kViewFramesZoomP95.c_str(), "actionAt + frameMs", nullptr},
    {"desktop-3d-frame-bench10k", "s", 0.0333, From::Action, nullptr, kViewFrames3dMedian.c_str(), "actionAt + frameMs", nullptr},
    {"desktop-3d-frame-bench10k-p95", "s", 0.0333, From::Action, nullptr, kViewFrames3dP95.c_str(), "actionAt + frameMs", nullptr},
    // The synthetic board of ten copper layers and 27 MB of features whose layer material map
    // scripts/bench.d/layermap.sh also exports in Node, imported; then its map from the menu item
    // to the zip being in Downloads (the host reports the download finished only once it is there).
    {"desktop-layermap-import-10-layers", "s", 0, From::Accept, "$TOBRISK_BENCH_LAYERMAP_ARCHIVE",
     R"JS(await bench.menu("File", "Import ODB++...");)JS", R"JS(bench.statusText().includes("layers10.tgz"))JS", nullptr},
    {"desktop-export-layer-map-10-layers-27mb", "s", 4.7, From::Action, nullptr,
     R"JS(await bench.menu("Tool", "Export Layer Material Map");)JS", R"JS(bench.downloaded("layers10_layer_map.zip"))JS",
     nullptr},
    {"desktop-input-add-part-dialog", "s", 0, From::Action, nullptr, kAddPartProbe, "", nullptr, 3, kCloseMenus},
};

// Helpers every scenario's page script may use, as `bench.<name>`.
const char* kPageHelpers = R"JS(
  var ipc = window.__TOBRISK_IPC__;
  var bench = {
    home: HOME,
    now: function () { return performance.timeOrigin + performance.now(); },
    sleep: function (ms) { return new Promise(function (r) { setTimeout(r, ms); }); },
    // Presses an element as a pointer does: the menus open on pointer events, items act on click.
    press: function (el) {
      var r = el.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
      var o = { bubbles: true, cancelable: true, composed: true, clientX: x, clientY: y, button: 0, isPrimary: true, pointerType: "mouse" };
      el.dispatchEvent(new PointerEvent("pointerdown", Object.assign({ buttons: 1 }, o)));
      el.dispatchEvent(new MouseEvent("mousedown", Object.assign({ buttons: 1 }, o)));
      el.dispatchEvent(new PointerEvent("pointerup", o));
      el.dispatchEvent(new MouseEvent("mouseup", o));
      el.dispatchEvent(new MouseEvent("click", o));
    },
    // A menu title or a shown menu's item (a closing menu may still be in the page, hidden).
    menuItem: function (label) {
      return Array.from(document.querySelectorAll('[role="menuitem"]')).find(function (e) {
        return e.textContent.trim() === label && e.getClientRects().length > 0;
      });
    },
    // Opens the menu `title` and clicks its item `label`; waits for the page to be ready for it.
    menu: async function (title, label) {
      for (var i = 0; i < 200; i++) {
        var item = bench.menuItem(label);
        if (item && item.getAttribute("aria-disabled") !== "true") { bench.press(item); return; }
        var trigger = bench.menuItem(title);
        if (trigger && !item) bench.press(trigger);
        await bench.sleep(50);
      }
      throw new Error("no menu item " + title + " > " + label);
    },
    // The list's component rows as they show when called (a group opened first if fewer than
    // four show, which selects the group).
    componentRows: async function () {
      var rows = function () {
        return Array.from(document.querySelectorAll('[aria-label="Component list"] [role="row"]')).filter(function (e) {
          return !(e.getAttribute("aria-label") || "").startsWith("Group ");
        });
      };
      var group = document.querySelector('[aria-label="Component list"] [role="row"][aria-expanded="false"]');
      if (rows().length < 4 && group) group.click();
      for (var i = 0; i < 40 && rows().length < 4; i++) await bench.sleep(100);
      return rows;
    },
    // The middle of an element, and a tab of the page by its text (pressed unless selected).
    centre: function (el) { var r = el.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; },
    tabNamed: function (text) {
      return Array.from(document.querySelectorAll('[role="tab"]')).find(function (e) { return e.textContent.trim() === text; });
    },
    tab: async function (text) {
      var t = bench.tabNamed(text);
      if (t && t.getAttribute("aria-selected") !== "true") { bench.press(t); await bench.sleep(100); }
    },
    statusText: function () {
      var s = document.querySelector('[role="status"]');
      return s ? s.textContent : "";
    },
    // The page's own performance marks (Unix ms), cleared once read: a run's timeline.
    marks: function () {
      var out = performance.getEntriesByType("mark").map(function (m) { return [m.name, performance.timeOrigin + m.startTime]; });
      performance.clearMarks();
      return out;
    },
    exists: function (path) { return ipc.invoke("fs_path_exists", { path: path }); },
    // Whether the file `name` is in the host's Downloads folder.
    downloaded: async function (name) { return bench.exists((await ipc.invoke("fs_get_downloads_dir")) + "/" + name); },
    // When the page first painted content (Unix ms), as the web view recorded it.
    firstPaint: function () {
      var e = performance.getEntriesByName("first-contentful-paint")[0] || performance.getEntriesByName("first-paint")[0];
      return e ? performance.timeOrigin + e.startTime : false;
    }
  };
)JS";

// How long a row may take: a minute, or TOBRISK_BENCH_TIMEOUT_S seconds (a loaded machine).
double scenario_timeout_ms() {
    const double seconds = std::atof(env("TOBRISK_BENCH_TIMEOUT_S").c_str());
    return seconds > 0 ? seconds * 1000 : 60'000;
}

// ---- Where a figure's clock starts ------------------------------------------------------------

double g_accepted_at = 0;   // when the harness accepted the last file dialog (Unix ms)
double g_cpu_at_start = 0;  // cpu_seconds() when the running scenario started

// Injected into the program's web view before its first page loads: notes (Unix ms) the first
// frame in which the menu bar's items carry React's props, i.e. Home has hydrated and its menus
// answer a click; and leaves the page load's milestones as marks for the run logs (BENCH_MARKS).
// The scripts' milestones tell fetching from running: WebKit keeps no resource timing for the
// application's scheme, but a script's load event follows its run. The load event of the last of
// the page's own scripts comes after the bundler has also evaluated the application's modules,
// which that script's run sets off.
const char* const kHomeReadyWatch = R"JS((function () {
  var scriptRuns = [];
  document.addEventListener("load", function (e) {
    if (e.target && e.target.tagName === "SCRIPT" && e.target.src) scriptRuns.push(performance.now());
  }, true);
  function check() {
    var item = document.querySelector('[role="menubar"] [role="menuitem"]');
    if (item && Object.keys(item).some(function (k) { return k.indexOf("__reactProps$") === 0; })) {
      window.__benchHomeReadyAt = performance.timeOrigin + performance.now();
      var nav = performance.getEntriesByType("navigation")[0] || {};
      var at = function (name, t) { if (t > 0) performance.mark(name, { startTime: t }); };
      performance.mark("navigation-start", { startTime: 0 });
      ["responseEnd", "domInteractive", "domContentLoadedEventEnd"].forEach(function (k) { at("page-" + k, nav[k]); });
      var paint = performance.getEntriesByName("first-contentful-paint")[0];
      if (paint) at("first-contentful-paint", paint.startTime);
      // Of the scripts the page names itself (the bundler's later chunks load after Home is up).
      var own = document.querySelectorAll("script[src][async]").length;
      if (scriptRuns.length > 0) at("page-first-script-run", scriptRuns[0]);
      if (own > 0 && scriptRuns.length >= own) at("page-last-script-run", scriptRuns[own - 1]);
      performance.mark("menus-hydrated");
      return;
    }
    requestAnimationFrame(check);
  }
  requestAnimationFrame(check);
})();)JS";

void watch_home_ready(WebKitWebView* web) {
    static bool added = false;
    if (added) return;
    added = true;
    WebKitUserScript* watch = webkit_user_script_new(kHomeReadyWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(web), watch);
    webkit_user_script_unref(watch);
}

gboolean on_widget_mapped(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    GObject* widget = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (WEBKIT_IS_WEB_VIEW(widget)) watch_home_ready(WEBKIT_WEB_VIEW(widget));
    return TRUE;
}

// ---- Running the table -----------------------------------------------------------------------

void record(const std::string& name, double value, const std::string& unit) {
    std::printf("sample %s %.6f %s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

std::string scenario_script(const Scenario& s) {
    const std::string helpers = std::string(kPageHelpers).replace(std::string(kPageHelpers).find("HOME"), 4,
                                                                   Json(env("HOME")).dump());
    return helpers + "var actionAt = bench.now();\n" + s.action + R"JS(
  while (true) {
    var r = await (async function () { return )JS" + s.until + R"JS(; })().catch(function () { return false; });
    if (r === true) return { actionAt: actionAt, endAt: bench.now(), marks: bench.marks() };
    if (typeof r === "number") return { actionAt: actionAt, endAt: r, marks: bench.marks() };
    if (bench.now() - actionAt > )JS" + std::to_string(scenario_timeout_ms()) + R"JS() return { actionAt: actionAt, timedOut: true };
    await new Promise(function (resolve) { requestAnimationFrame(resolve); });
  }
)JS";
}

void report_figure(const Scenario& s, const Json& r) {
    if (s.target > 0) std::printf("target %s %g %s\n", s.name, s.target, s.unit);
    if (!r.is_object() || r.contains("timedOut") || !r.contains("endAt")) {
        std::printf("bench-module: %s did not finish: %s\n", s.name, r.dump().c_str());
        return;
    }
    if (s.native) {
        if (auto v = s.native()) record(s.name, *v, s.unit);
        else std::printf("bench-module: %s could not be read\n", s.name);
        tobrisk::bench::keep_smaps(web_process_pid(), s.name);
        return;
    }
    const double end = r["endAt"].get<double>(), action = r["actionAt"].get<double>();
    double start = action;
    if (s.from == From::Launch) start = std::atof(env("TOBRISK_BENCH_LAUNCHED_MS").c_str());
    if (s.from == From::Accept) start = g_accepted_at;
    if (start <= 0) {
        std::printf("bench-module: %s has no start time\n", s.name);
        return;
    }
    record(s.name, (end - start) / 1000.0, "s");
    // The page's marks, in ms from the figure's start, then the figure's own end: where the
    // time went (run logs only).
    if (r.contains("marks") && r["marks"].is_array()) {
        for (const Json& m : r["marks"]) {
            if (m.is_array() && m.size() == 2 && m[0].is_string() && m[1].is_number())
                std::printf("mark %s %s %.1f\n", s.name, m[0].get<std::string>().c_str(), m[1].get<double>() - start);
        }
        std::printf("mark %s (figure-end) %.1f\n", s.name, end - start);
    }
    // From a launch: all the CPU time both processes have spent since they started.
    if (s.from == From::Launch) record(std::string(s.name) + "-cpu", cpu_seconds(), "s");
    else if (s.from == From::Action || s.dialog) record(std::string(s.name) + "-cpu", cpu_seconds() - g_cpu_at_start, "s");
    if (s.dialog) record(std::string(s.name) + "-from-menu", (end - action) / 1000.0, "s");
}


// ---- Input rows ----------------------------------------------------------------------------------

// The probe's arguments for the page's `probe` (page pixels), placed where the web view is on the
// screen; empty when the page left none that fits.
std::vector<std::string> probe_args(const Json& p) {
    const auto numbers = [&p](const char* key, size_t size) {
        return p.contains(key) && p[key].is_array() && p[key].size() == size &&
               std::all_of(p[key].begin(), p[key].end(), [](const Json& v) { return v.is_number(); });
    };
    const auto [ox, oy] = tobrisk::bench::screen_origin(GTK_WIDGET(view()));
    const auto px = [](const Json& v, int offset) { return std::to_string(static_cast<int>(std::lround(v.get<double>())) + offset); };
    // "type": a click and a text, then another click and text ({ at, text, to, then }).
    if (p.is_object() && p.value("mode", "") == "type" && numbers("at", 2) && numbers("to", 2) && p.contains("text") &&
        p["text"].is_string() && p.contains("then") && p["then"].is_string())
        return {"type", px(p["at"][0], ox), px(p["at"][1], oy), p["text"].get<std::string>(),
                px(p["to"][0], ox), px(p["to"][1], oy), p["then"].get<std::string>()};
    if (!p.is_object() || !p.contains("mode") || !p["mode"].is_string() || !numbers("at", 2) || !numbers("region", 4)) return {};
    std::vector<std::string> args{p["mode"].get<std::string>(), px(p["at"][0], ox), px(p["at"][1], oy)};
    if (numbers("drag", 2)) args.insert(args.end(), {px(p["drag"][0], 0), px(p["drag"][1], 0)});
    const Json& region = p["region"];
    args.insert(args.end(), {px(region[0], ox), px(region[1], oy), px(region[2], 0), px(region[3], 0)});
    // A second click ("next": [x, y]), its delay after the first in the tail.
    if (numbers("next", 2)) args.insert(args.end(), {"next", px(p["next"][0], ox), px(p["next"][1], oy)});
    if (p.contains("tail") && p["tail"].is_array())
        for (const Json& t : p["tail"]) if (t.is_string()) args.push_back(t.get<std::string>());
    return args;
}

// Prints the probe's figures: one time, or for "orbit" the longest gap between frames during the
// drag, the frames shown and how long the view went on changing once the pointer stopped, or for
// "show" the first change and, as "<name>-drawn", the last before the region stayed still.
void report_probe(const Scenario& s, const std::string& mode, const std::string& out) {
    double gap = 0, settle = 0, first = 0, last = 0;
    int frames = 0;
    if (out.empty() || out == "timeout") {
        std::printf("bench-module: %s: the probe saw no change (%s)\n", s.name, out.c_str());
    } else if (mode == "show" && std::sscanf(out.c_str(), "%lf %lf", &first, &last) == 2) {
        record(s.name, first / 1000.0, "s");
        record(std::string(s.name) + "-drawn", last / 1000.0, "s");
    } else if (mode == "orbit" && std::sscanf(out.c_str(), "%lf %d %lf", &gap, &frames, &settle) == 3) {
        record(std::string(s.name) + "-longest-frame-gap", gap / 1000.0, "s");
        record(std::string(s.name) + "-frames", frames, "frames");
        record(std::string(s.name) + "-after-stop", settle / 1000.0, "s");
    } else {
        record(s.name, std::atof(out.c_str()) / 1000.0, "s");
    }
}

// BENCH_MARKS=1: the input rows also leave where their time went, for the run logs: the page
// keeps its pointer events, its animation frames and its WebGL draws, clears and read-backs, each
// with its wall-clock time (Unix ms) and how long it ran, printed after the probe as "mark <row>
// <what> <unix ms> <ms>"; the orbit probe prints its moves and screen changes on the same clock
// ("mark probe ..."): a screen change lines up with the frame that drew it.
const char* const kInputMarks = R"JS(
      if (!window.__benchInputMarks) {
        var inputMarks = window.__benchInputMarks = [];
        var wallNow = function () { return performance.timeOrigin + performance.now(); };
        var nextFrame = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = function (callback) {
          return nextFrame(function (t) { var a = wallNow(); callback(t); inputMarks.push(["frame", a, wallNow() - a]); });
        };
        ["pointerdown", "pointermove", "pointerup", "keydown", "wheel"].forEach(function (type) {
          window.addEventListener(type, function () { inputMarks.push([type, wallNow(), 0]); }, true);
        });
        ["drawElements", "drawArrays", "clear", "readPixels"].forEach(function (name) {
          var gl = WebGL2RenderingContext.prototype, draw = gl[name];
          gl[name] = function () { var a = wallNow(), r = draw.apply(this, arguments); inputMarks.push([name, a, wallNow() - a]); return r; };
        });
      }
      window.__benchInputMarks.length = 0;
    )JS";

void print_input_marks(const Scenario& s, std::function<void()> then) {
    js("return window.__benchInputMarks ? window.__benchInputMarks.splice(0) : [];", [&s, then](std::optional<Json> r, std::string) {
        if (r && r->is_array()) {
            for (const Json& m : *r) {
                if (m.is_array() && m.size() == 3 && m[0].is_string() && m[1].is_number() && m[2].is_number())
                    std::printf("mark %s %s %.1f %.1f\n", s.name, m[0].get<std::string>().c_str(), m[1].get<double>(), m[2].get<double>());
            }
        }
        std::fflush(stdout);
        then();
    });
}

void input_repeat(const Scenario& s, int left, Next next) {
    if (left <= 0) {
        next();
        return;
    }
    const std::string helpers = std::string(kPageHelpers).replace(std::string(kPageHelpers).find("HOME"), 4, Json(env("HOME")).dump());
    const bool marks = !env("BENCH_MARKS").empty();
    js(helpers + s.action + (marks ? kInputMarks : "") + "\nreturn probe;", [&s, left, next, helpers, marks](std::optional<Json> r, std::string error) {
        const std::vector<std::string> args = r ? probe_args(*r) : std::vector<std::string>{};
        const auto undo = [&s, left, next, helpers] {
            // An `after` that answers a number gives the row's figure (a typing row's misplaced characters).
            js(helpers + (s.after ? s.after : ""), [&s, left, next](std::optional<Json> answer, std::string) {
                if (answer && answer->is_number()) record(s.name, answer->get<double>(), "chars");
                after_ms(200, [&s, left, next] { input_repeat(s, left - 1, next); });
            });
        };
        if (args.empty()) {
            std::printf("bench-module: %s: no probe (%s)\n", s.name, r ? r->dump().c_str() : error.c_str());
            std::fflush(stdout);
            undo();
            return;
        }
        const bool typing = args.front() == "type";
        tobrisk::bench::run_input_probe(args, [&s, undo, typing, marks, mode = args.front()](std::string out) {
            if (!typing) report_probe(s, mode, out);
            else if (out.empty()) std::printf("bench-module: %s: the probe could not type\n", s.name);
            std::fflush(stdout);
            if (marks) print_input_marks(s, undo);
            else undo();
        });
    });
}

Step scenario_step(const Scenario& s) {
    if (s.repeats > 0) return [&s](Next next) { input_repeat(s, s.repeats, next); };
    return [&s](Next next) {
        // A row measured from an Accept without a dialog of its own goes on from the last one.
        if (s.dialog || s.from != From::Accept) g_accepted_at = 0;
        g_cpu_at_start = cpu_seconds();
        // "$NAME" answers with the file an environment variable names (a generated input).
        answer_next_file_dialog(!s.dialog           ? ""
                                : s.dialog[0] == '$' ? env(s.dialog + 1)
                                                     : env("TOBRISK_FIXTURES") + "/" + s.dialog,
                                [] {
                                    g_accepted_at = now_ms();
                                    g_cpu_at_start = cpu_seconds();
                                });
        js(scenario_script(s), [&s, next](std::optional<Json> r, std::string error) {
            if (!r) std::printf("bench-module: %s failed: %s\n", s.name, error.c_str());
            else report_figure(s, *r);
            std::fflush(stdout);
            next();
        });
    };
}

void queue_scenarios() {
    // BENCH_ONLY=<text>[,<text>...]: only the rows whose name holds one of the texts (while
    // working on one figure; "idf-import,3d" keeps the import the 3D rows draw).
    const std::string only = env("BENCH_ONLY");
    const auto wanted = [&only](std::string_view name) {
        for (size_t at = 0; at <= only.size();) {
            const size_t end = std::min(only.find(',', at), only.size());
            if (end > at && name.find(std::string_view(only).substr(at, end - at)) != std::string_view::npos) return true;
            at = end + 1;
        }
        return false;
    };
    for (const Scenario& s : kScenarios) {
        if (!only.empty() && !wanted(s.name)) continue;
        steps().push_back(scenario_step(s));
    }
    steps().push_back([](Next) {
        std::printf("bench-module: done\n");
        std::fflush(stdout);
        close_main_window();
    });
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void gtk_module_init(gint*, gchar***) {
    // GTK loads its modules at the end of its initialisation (in WebKit's helper processes too).
    const double launched = std::atof(env("TOBRISK_BENCH_LAUNCHED_MS").c_str());
    if (launched > 0 && std::strncmp(program_invocation_short_name, "WebKit", 6) != 0) {
        std::printf("mark desktop-launch-to-home-paint gtk-initialised %.1f\n", now_ms() - launched);
        g_timeout_add_full(G_PRIORITY_HIGH, 5, watch_main_loop, nullptr, nullptr);
    }
    // The widget class registers its signals when first used; the module loads before that.
    g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_widget_mapped, nullptr, nullptr);
    when_page_shown(
        [] {
            queue_scenarios();
            run_next();
        },
        [] {
            std::printf("bench-module: no page within 60 s\n");
            std::fflush(stdout);
            std::exit(1);
        });
}

}
