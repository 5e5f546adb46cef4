// Input-to-pixels latency under X, as a user meets it: sends real input through XTest and reads
// the screen back from the X server (XGetImage of the root window) until the region that must
// change has changed. The desktop benchmark runs it against the real program and against its
// floors (bare_web_view.cpp), started the same way in the same run.
//   input-latency press X Y RX RY RW RH [button N | key KEYSYM]
//       moves the pointer to X,Y, waits for the region RX,RY,RW,RH to stay still, then clicks
//       button N (1 unless given; 4 and 5 are the wheel) or presses KEYSYM; prints the
//       milliseconds to the first changed pixel of the region.
//   input-latency press X Y RX RY RW RH keys TEXT
//       as press, but types TEXT a key every 15 ms and times its last key: from that key's press
//       to the region's last change before it stays still for 300 ms (shorter than a caret blink).
//   input-latency press X Y RX RY RW RH next X2 Y2 MS
//       as press, but clicks at X2,Y2 MS milliseconds after the click at X,Y and times that second
//       click: from its press to the region's last change before it stays still for 300 ms (what
//       a quick second click waits for behind the work of the first).
//   input-latency show X Y RX RY RW RH
//       clicks like press, then watches the region until it has stayed still for 1 s; prints
//       "<ms to the first changed pixel> <ms to the last change>": where a view shows its
//       background before its content, the second is when the content is drawn.
//   input-latency drag X Y DX DY RX RY RW RH [button N]
//       presses button N (1) at X,Y, moves by DX/2,DY/2 to start the drag, waits for the region
//       to stay still, then moves by DX,DY; prints the milliseconds to the first change; releases.
//   input-latency orbit X Y RX RY RW RH
//       drags with button 1 for 1.5 s, 3 px every 16 ms, then holds the pointer still for 2 s
//       before releasing; prints "<longest gap between changed frames during the drag, ms>
//       <frames changed during the drag> <ms from the pointer's last move to the last change>";
//       with BENCH_MARKS set, also each event and change on standard error ("mark probe ...").
//   input-latency type X1 Y1 TEXT1 X2 Y2 TEXT2
//       clicks at X1,Y1 and types TEXT1 fast, then at once clicks at X2,Y2 and types
//       TEXT2, as a user moves from one field to the next; prints the milliseconds it took to send
//       (the page is read afterwards for where the characters landed).
// Prints "timeout" (exit 1) when nothing changed within 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// With BENCH_MARKS set, the orbit's press, moves, stop and screen changes go to standard error
// with their wall-clock time (Unix ms), to be lined up with the page's own marks.
void trace(const char* what) {
    static const bool on = std::getenv("BENCH_MARKS") != nullptr;
    if (!on) return;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    std::fprintf(stderr, "mark probe %s %.1f\n", what, static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6);
}

void sleep_ms(double ms) {
    timespec t{static_cast<time_t>(ms / 1000), static_cast<long>(static_cast<long long>(ms * 1e6) % 1000000000LL)};
    nanosleep(&t, nullptr);
}

struct Region {
    int x = 0, y = 0, w = 0, h = 0;
};

// The region's pixels as the X server holds them now.
class Screen {
public:
    Screen(Display* d, Region r) : d_(d), root_(DefaultRootWindow(d)), r_(r) {}

    std::vector<char> grab() const {
        XImage* im = XGetImage(d_, root_, r_.x, r_.y, static_cast<unsigned>(r_.w), static_cast<unsigned>(r_.h), AllPlanes,
                               ZPixmap);
        if (!im) return {};
        std::vector<char> bytes(im->data, im->data + static_cast<size_t>(im->bytes_per_line) * static_cast<size_t>(im->height));
        XDestroyImage(im);
        return bytes;
    }

    // Waits until the region has not changed for `still_ms` (at most 3 s): a hover effect, a
    // transition or a blinking caret settles before the clock starts. Returns the still pixels.
    std::vector<char> settled(double still_ms) const {
        std::vector<char> last = grab();
        double since = now_ms();
        const double give_up = since + 3000;
        while (now_ms() - since < still_ms && now_ms() < give_up) {
            sleep_ms(2);
            std::vector<char> next = grab();
            if (next != last) {
                last = std::move(next);
                since = now_ms();
            }
        }
        return last;
    }

    // Milliseconds from `t0` until the region differs from `before`; negative after 10 s. The
    // changed pixels are left in `seen` when given.
    double until_changed(const std::vector<char>& before, double t0, std::vector<char>* seen = nullptr) const {
        while (now_ms() - t0 < 10000) {
            std::vector<char> now = grab();
            if (now != before) {
                if (seen) *seen = std::move(now);
                return now_ms() - t0;
            }
        }
        return -1;
    }

    // Milliseconds from `t0` to the last change of the region after `first` (the region as it
    // was at `at_ms`), once it has stayed still for `still_ms`; at most 10 s from `t0`.
    double last_change(std::vector<char> first, double at_ms, double t0, double still_ms) const {
        double last = at_ms;
        while (now_ms() - t0 < 10000 && now_ms() - t0 - last < still_ms) {
            sleep_ms(1);
            std::vector<char> next = grab();
            if (next != first) {
                first = std::move(next);
                last = now_ms() - t0;
            }
        }
        return last;
    }

private:
    Display* d_;
    Window root_;
    Region r_;
};

int arg_int(char** argv, int i) { return std::atoi(argv[i]); }

int print_ms(double ms) {
    if (ms < 0) {
        std::printf("timeout\n");
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}

// Presses and releases the key that types `c` (letters, digits, '.', '-'); false when none does.
bool tap_key(Display* d, char c) {
    const std::string name = c == '.' ? "period" : c == '-' ? "minus" : std::string(1, c);
    const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
    if (k == 0) return false;
    XTestFakeKeyEvent(d, k, True, CurrentTime);
    XTestFakeKeyEvent(d, k, False, CurrentTime);
    XSync(d, False);
    return true;
}

int press(Display* d, int argc, char** argv) {
    if (argc < 8) return 2;
    const int x = arg_int(argv, 2), y = arg_int(argv, 3);
    const Screen screen(d, {arg_int(argv, 4), arg_int(argv, 5), arg_int(argv, 6), arg_int(argv, 7)});
    const std::string how = argc > 9 ? argv[8] : "button";
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    const std::vector<char> before = screen.settled(400);
    const double t0 = now_ms();
    if (how == "keys") {
        const std::string text = argv[9];
        double last_press = t0;
        for (std::size_t i = 0; i < text.size(); i++) {
            if (i > 0) sleep_ms(15);
            last_press = now_ms();
            if (!tap_key(d, text[i])) return 2;
        }
        return print_ms(screen.last_change(screen.grab(), 0, last_press, 300));
    }
    if (how == "next") {
        if (argc < 12) return 2;
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        sleep_ms(std::max(0.0, t0 + std::atof(argv[11]) - now_ms()));
        XTestFakeMotionEvent(d, -1, arg_int(argv, 9), arg_int(argv, 10), CurrentTime);
        const double second = now_ms();
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        return print_ms(screen.last_change(screen.grab(), 0, second, 300));
    }
    if (how == "key") {
        const KeyCode k = XKeysymToKeycode(d, XStringToKeysym(argv[9]));
        if (k == 0) return 2;
        XTestFakeKeyEvent(d, k, True, CurrentTime);
        XTestFakeKeyEvent(d, k, False, CurrentTime);
    } else {
        const unsigned button = argc > 9 ? static_cast<unsigned>(arg_int(argv, 9)) : 1;
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    XSync(d, False);
    return print_ms(screen.until_changed(before, t0));
}

int show(Display* d, int argc, char** argv) {
    if (argc < 8) return 2;
    const Screen screen(d, {arg_int(argv, 4), arg_int(argv, 5), arg_int(argv, 6), arg_int(argv, 7)});
    XTestFakeMotionEvent(d, -1, arg_int(argv, 2), arg_int(argv, 3), CurrentTime);
    XSync(d, False);
    const std::vector<char> before = screen.settled(400);
    const double t0 = now_ms();
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    std::vector<char> changed;
    const double first = screen.until_changed(before, t0, &changed);
    if (first < 0) return print_ms(first);
    const double last = screen.last_change(std::move(changed), first, t0, 1000);
    std::printf("%.1f %.1f\n", first, last);
    return 0;
}

int drag(Display* d, int argc, char** argv) {
    if (argc < 10) return 2;
    const int x = arg_int(argv, 2), y = arg_int(argv, 3), dx = arg_int(argv, 4), dy = arg_int(argv, 5);
    const Screen screen(d, {arg_int(argv, 6), arg_int(argv, 7), arg_int(argv, 8), arg_int(argv, 9)});
    const unsigned button = argc > 11 ? static_cast<unsigned>(arg_int(argv, 11)) : 1;
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, button, True, CurrentTime);
    XTestFakeMotionEvent(d, -1, x + dx / 2, y + dy / 2, CurrentTime);
    XSync(d, False);
    const std::vector<char> before = screen.settled(400);
    const double t0 = now_ms();
    XTestFakeMotionEvent(d, -1, x + dx / 2 + dx, y + dy / 2 + dy, CurrentTime);
    XSync(d, False);
    const double ms = screen.until_changed(before, t0);
    XTestFakeButtonEvent(d, button, False, CurrentTime);
    XSync(d, False);
    return print_ms(ms);
}

void click_at(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}

// Types `text` (letters, digits, '.', '-') through the keyboard, a key every 15 ms (a fast
// typist's pace is 60 to 100 ms), so each event carries a time of its own.
bool type_text(Display* d, const std::string& text) {
    for (const char c : text) {
        sleep_ms(15);
        if (!tap_key(d, c)) return false;
    }
    sleep_ms(15);
    return true;
}

int type_fields(Display* d, int argc, char** argv) {
    if (argc < 8) return 2;
    const double t0 = now_ms();
    click_at(d, arg_int(argv, 2), arg_int(argv, 3));
    sleep_ms(300);  // the first field has taken the focus before the typing starts
    if (!type_text(d, argv[4])) return 2;
    click_at(d, arg_int(argv, 5), arg_int(argv, 6));
    if (!type_text(d, argv[7])) return 2;
    return print_ms(now_ms() - t0);
}

int orbit(Display* d, int argc, char** argv) {
    if (argc < 8) return 2;
    const int x = arg_int(argv, 2), y = arg_int(argv, 3);
    const Screen screen(d, {arg_int(argv, 4), arg_int(argv, 5), arg_int(argv, 6), arg_int(argv, 7)});
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
    std::vector<char> shown = screen.settled(400);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    trace("press");
    const double start = now_ms();
    double next_move = start, last_change = start, longest_gap = 0;
    int frames = 0, step = 0;
    while (now_ms() - start < 1500) {
        if (now_ms() >= next_move) {
            ++step;
            XTestFakeMotionEvent(d, -1, x + 3 * step, y + (step % 20 < 10 ? step % 10 : 10 - step % 10), CurrentTime);
            XSync(d, False);
            trace("move");
            next_move += 16;
        }
        std::vector<char> now = screen.grab();
        if (now != shown) {
            const double t = now_ms();
            longest_gap = std::max(longest_gap, t - last_change);
            last_change = t;
            ++frames;
            trace("change");
            shown = std::move(now);
        }
    }
    const double stopped = now_ms();
    trace("stop");
    longest_gap = std::max(longest_gap, stopped - last_change);
    double last_after_stop = stopped;
    while (now_ms() - stopped < 2000) {
        std::vector<char> now = screen.grab();
        if (now != shown) {
            last_after_stop = now_ms();
            trace("change");
            shown = std::move(now);
        }
        sleep_ms(1);
    }
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    std::printf("%.1f %d %.1f\n", longest_gap, frames, last_after_stop - stopped);
    return frames > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "input-latency: cannot open the display\n");
        return 2;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "input-latency: the display has no XTest\n");
        return 2;
    }
    const std::string mode = argc > 1 ? argv[1] : "";
    int rc = 2;
    if (mode == "press") rc = press(d, argc, argv);
    else if (mode == "show") rc = show(d, argc, argv);
    else if (mode == "drag") rc = drag(d, argc, argv);
    else if (mode == "orbit") rc = orbit(d, argc, argv);
    else if (mode == "type") rc = type_fields(d, argc, argv);
    if (rc == 2) std::fprintf(stderr, "input-latency: bad arguments (see the file's head)\n");
    XCloseDisplay(d);
    return rc;
}
