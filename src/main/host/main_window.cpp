#include "main/host/main_window.h"

#include <cstdio>

#include "config/permissions.h"
#include "main/fs_commands.h"

namespace tobrisk::host {
namespace {

constexpr int kInnerWidth = 1366, kInnerHeight = 768;
constexpr int kMinWidth = 1024, kMinHeight = 640;
constexpr guint kPrimaryButton = 1;
constexpr double kMoveThreshold = 4;  // pixels the pointer travels before a requested move starts

GdkWindowEdge gdk_edge(Edge edge) {
    switch (edge) {
        case Edge::North: return GDK_WINDOW_EDGE_NORTH;
        case Edge::South: return GDK_WINDOW_EDGE_SOUTH;
        case Edge::East: return GDK_WINDOW_EDGE_EAST;
        case Edge::West: return GDK_WINDOW_EDGE_WEST;
        case Edge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
        case Edge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
        case Edge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
        case Edge::SouthEast: case Edge::None: break;
    }
    return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* cursor_name(Edge edge) {
    switch (edge) {
        case Edge::North: return "n-resize";
        case Edge::South: return "s-resize";
        case Edge::East: return "e-resize";
        case Edge::West: return "w-resize";
        case Edge::NorthWest: return "nw-resize";
        case Edge::NorthEast: return "ne-resize";
        case Edge::SouthWest: return "sw-resize";
        case Edge::SouthEast: return "se-resize";
        case Edge::None: break;
    }
    return nullptr;
}

Result<Json> nothing() { return Json(nullptr); }

// How long the start page waits for the window's first frame before it loads anyway.
constexpr guint kFirstFrameWaitMs = 100;

}  // namespace

MainWindow::~MainWindow() {
    for (guint* source : {&m_expectation_source, &m_resized_source, &m_load_fallback_source, &m_close_timeout}) {
        if (*source) g_source_remove(*source);
    }
    if (m_close_ask) {
        g_cancellable_cancel(m_close_ask);  // its answer then touches nothing of this window
        g_object_unref(m_close_ask);
    }
    if (m_frame_clock) g_signal_handlers_disconnect_by_data(m_frame_clock, this);
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        if (m_web) g_signal_handlers_disconnect_by_data(m_web->widget(), this);
        gtk_widget_destroy(m_window);
    }
}

Status MainWindow::open(const AppContext& context, Platform& platform, HostBridge& bridge) {
    if (!context.assets) return make_error("the application context carries no web files");
    m_platform = &platform;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(m_window);
    gtk_window_set_role(win, std::string(kMainWindowLabel).c_str());
    gtk_window_set_title(win, context.config.product_name.c_str());
    gtk_window_set_decorated(win, FALSE);  // the page draws the title bar and the window buttons
    gtk_window_set_default_size(win, kInnerWidth, kInnerHeight);
    GdkGeometry geometry{};
    geometry.min_width = kMinWidth;
    geometry.min_height = kMinHeight;
    gtk_window_set_geometry_hints(win, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    if (context.window_icon) {
        GBytes* pixels = g_bytes_new(context.window_icon->data(), context.window_icon->size());
        GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
        gtk_window_set_icon(win, icon);
        g_object_unref(icon);
        g_bytes_unref(pixels);
    }

    m_web = std::make_unique<AppWebView>(
        *context.assets, platform, [&bridge](const std::string& request, const Json& args, bool own_page) {
            // The web view hands long byte results to the page as bytes (bridge_reply_text).
            return bridge.handle(request, args, own_page, std::string(kMainWindowLabel), true);
        });
    m_web->on_new_document([this] { m_listeners.clear(); });
    GtkWidget* view = m_web->widget();
    // The window's first frame already has the page's background, not GTK's theme colour.
    GtkCssProvider* css = gtk_css_provider_new();
    const std::string rule = std::string("window { background-color: ") + m_web->background().css + "; }";
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_window), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_container_add(GTK_CONTAINER(m_window), view);
    gtk_widget_add_events(view, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    g_signal_connect(view, "button-press-event", G_CALLBACK(&MainWindow::on_button_press), this);
    g_signal_connect(view, "button-release-event", G_CALLBACK(&MainWindow::on_button_release), this);
    g_signal_connect(view, "motion-notify-event", G_CALLBACK(&MainWindow::on_motion), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(&MainWindow::on_window_state), this);
    g_signal_connect(m_window, "size-allocate", G_CALLBACK(&MainWindow::on_size_allocate), this);
    g_signal_connect(m_window, "delete-event", G_CALLBACK(&MainWindow::on_delete), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
        static_cast<MainWindow*>(self)->m_window = nullptr;
        gtk_main_quit();  // closing the one window ends the program
    }), this);

    gtk_widget_show_all(m_window);
    // The load starts the web process. Until that process has drawn its first frame, each
    // redraw of the view waits for it, up to half a second in which this main loop answers
    // nothing, and the process itself waits on this loop to start: the window stayed blank and
    // the page came half a second late in one start of seven. Drawn before the process exists,
    // the first frame shows the page's background at once and waits for nothing.
    m_frame_clock = gtk_widget_get_frame_clock(m_window);
    if (m_frame_clock) {
        g_signal_connect(m_frame_clock, "after-paint", G_CALLBACK(&MainWindow::on_first_frame), this);
        m_load_fallback_source = g_timeout_add(kFirstFrameWaitMs, &MainWindow::load_start_page, this);
    } else {
        m_web->load_start_page();
    }
    return ok_status();
}

void MainWindow::on_first_frame(GdkFrameClock* clock, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    g_signal_handlers_disconnect_by_data(clock, self);
    self->m_frame_clock = nullptr;
    // After the frame clock's own dispatch, so the frame is out before the load's work starts.
    if (self->m_load_fallback_source) g_source_remove(self->m_load_fallback_source);
    self->m_load_fallback_source = g_idle_add_full(G_PRIORITY_HIGH, &MainWindow::load_start_page, self, nullptr);
}

gboolean MainWindow::load_start_page(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->m_load_fallback_source = 0;  // this source, which ends here
    if (self->m_frame_clock) {
        g_signal_handlers_disconnect_by_data(self->m_frame_clock, self);
        self->m_frame_clock = nullptr;
    }
    self->m_web->load_start_page();
    return G_SOURCE_REMOVE;
}

// Every close (the page's Close button through gtk_window_close, Alt+F4, the window manager's
// WM_DELETE_WINDOW) arrives here first.
gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->m_closing) return FALSE;
    switch (self->m_close.request(self->m_web && self->m_web->shows_own_page())) {
        case CloseStep::Close: self->m_closing = true; return FALSE;
        case CloseStep::Wait: return TRUE;
        case CloseStep::AskPage: break;
    }
    self->m_close_ask = g_cancellable_new();
    // The answer may come after the close has ended (the time limit) or the window has gone: it
    // touches the window only while its ask has not been cancelled.
    auto* ask = new CloseAsk{self, G_CANCELLABLE(g_object_ref(self->m_close_ask))};
    const std::string& script = before_close_script();
    webkit_web_view_call_async_javascript_function(
        WEBKIT_WEB_VIEW(self->m_web->widget()), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
        nullptr, self->m_close_ask, &MainWindow::on_close_answer, ask);
    self->m_close_timeout = g_timeout_add(kCloseAnswerWaitMs, &MainWindow::on_close_timeout, self);
    return TRUE;
}

void MainWindow::on_close_answer(GObject* view, GAsyncResult* result, gpointer data) {
    auto* ask = static_cast<CloseAsk*>(data);
    MainWindow* self = ask->window;
    const bool ended = g_cancellable_is_cancelled(ask->cancellable);
    g_object_unref(ask->cancellable);
    delete ask;
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (ended) {
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        return;
    }
    std::optional<Json> answer;
    std::string why;
    if (value) {
        char* text = jsc_value_to_json(value, 0);
        answer = text ? Json::parse(text, nullptr, false) : Json(nullptr);
        g_free(text);
        g_object_unref(value);
    } else {
        why = error && error->message ? error->message : "no answer";
    }
    if (error) g_error_free(error);
    self->end_close(self->m_close.answered(answer, why));
}

gboolean MainWindow::on_close_timeout(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->m_close_timeout = 0;  // this source, which ends here
    self->end_close(self->m_close.timed_out());
    return G_SOURCE_REMOVE;
}

void MainWindow::end_close(const CloseOutcome& outcome) {
    if (m_close_timeout) g_source_remove(m_close_timeout);
    m_close_timeout = 0;
    if (m_close_ask) {
        g_cancellable_cancel(m_close_ask);
        g_object_unref(m_close_ask);
        m_close_ask = nullptr;
    }
    if (!outcome.log_line.empty()) {
        std::fprintf(stderr, "%s\n", outcome.log_line.c_str());
        if (m_platform) (void)fs_append_log(*m_platform, outcome.close ? "warn" : "info", outcome.log_line);
    }
    if (!outcome.close || !m_window) return;
    m_closing = true;
    gtk_widget_destroy(m_window);  // its destroy handler ends the main loop
}

bool MainWindow::is_maximized() const {
    if (m_expected_maximized) return *m_expected_maximized;
    return m_window && gtk_window_is_maximized(GTK_WINDOW(m_window));
}

bool MainWindow::edge_resizing_on() const {
    if (!m_window) return false;
    GdkWindow* gdk = gtk_widget_get_window(m_window);
    if (!gdk) return false;
    const GdkWindowState state = gdk_window_get_state(gdk);
    return (state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) == 0;
}

std::optional<Result<Json>> MainWindow::run(const std::string& request, const Json& args) {
    if (!m_window) return std::nullopt;
    GtkWindow* win = GTK_WINDOW(m_window);
    if (request == "plugin:window|minimize") {
        gtk_window_iconify(win);
        return nothing();
    }
    if (request == "plugin:window|toggle_maximize") {
        const bool maximize = !is_maximized();
        if (maximize) gtk_window_maximize(win);
        else gtk_window_unmaximize(win);
        m_expected_maximized = maximize;
        if (m_expectation_source) g_source_remove(m_expectation_source);
        m_expectation_source = g_timeout_add(1000, &MainWindow::forget_expected_state, this);
        return nothing();
    }
    if (request == "plugin:window|is_maximized") return Result<Json>(Json(is_maximized()));
    if (request == "plugin:window|close") {
        gtk_window_close(win);  // delivered from the main loop, after this answer
        return nothing();
    }
    if (request == "plugin:window|start_dragging") {
        // Only while the primary button that the page saw go down is still held.
        if (m_press.held && m_press.button == kPrimaryButton) m_press.move_requested = true;
        return nothing();
    }
    if (request == "plugin:event|listen") {
        if (!args.is_object() || !args.contains("event") || !args["event"].is_string()) {
            return Result<Json>(make_error("invalid args `event` for command `listen`: expected a text"));
        }
        const int64_t id = m_next_listener++;
        m_listeners[id] = args["event"].get<std::string>();
        return Result<Json>(Json(id));
    }
    if (request == "plugin:event|unlisten") {
        if (!args.is_object() || !args.contains("eventId") || !args["eventId"].is_number_integer()) {
            return Result<Json>(make_error("invalid args `eventId` for command `unlisten`: expected an integer"));
        }
        m_listeners.erase(args["eventId"].get<int64_t>());
        return nothing();
    }
    return std::nullopt;
}

gboolean MainWindow::on_button_press(GtkWidget* view, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event->button != kPrimaryButton || event->type != GDK_BUTTON_PRESS) return FALSE;
    self->m_press = {event->button, event->x_root, event->y_root, event->time, true, false};
    if (!self->edge_resizing_on()) return FALSE;
    const Edge edge = edge_at(event->x, event->y, gtk_widget_get_allocated_width(view),
                              gtk_widget_get_allocated_height(view));
    if (edge == Edge::None) return FALSE;
    self->m_press.held = false;
    gtk_window_begin_resize_drag(GTK_WINDOW(self->m_window), gdk_edge(edge), static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return TRUE;  // the page never sees a press that starts a resize
}

gboolean MainWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event->button == self->m_press.button) self->m_press.held = self->m_press.move_requested = false;
    return FALSE;
}

gboolean MainWindow::on_motion(GtkWidget* view, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    Press& press = self->m_press;
    if (press.move_requested && press.held && (event->state & GDK_BUTTON1_MASK)) {
        const double dx = event->x_root - press.x_root, dy = event->y_root - press.y_root;
        if (dx * dx + dy * dy < kMoveThreshold * kMoveThreshold) return FALSE;
        press.held = press.move_requested = false;
        // Anchored where the button went down, so the window keeps its place under the pointer.
        gtk_window_begin_move_drag(GTK_WINDOW(self->m_window), static_cast<gint>(press.button),
                                   static_cast<gint>(press.x_root), static_cast<gint>(press.y_root), event->time);
        return TRUE;
    }
    // A drag inside the page (a splitter, a selection) keeps its own cursor.
    const bool button_held = (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
    Edge edge = Edge::None;
    if (!button_held && self->edge_resizing_on()) {
        edge = edge_at(event->x, event->y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
    }
    if (edge != self->m_cursor_edge) self->show_edge_cursor(edge);
    return edge != Edge::None;
}

void MainWindow::show_edge_cursor(Edge edge) {
    m_cursor_edge = edge;
    GdkWindow* gdk = gtk_widget_get_window(m_web->widget());
    if (!gdk) return;
    GdkCursor* cursor = nullptr;
    if (const char* name = cursor_name(edge)) cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk), name);
    gdk_window_set_cursor(gdk, cursor);  // none: the page's own cursor at its next change
    if (cursor) g_object_unref(cursor);
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const auto watched = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED;
    if (event->changed_mask & watched) {
        if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
            self->m_expected_maximized.reset();
            if (self->m_expectation_source) g_source_remove(self->m_expectation_source);
            self->m_expectation_source = 0;
        }
        if (self->m_cursor_edge != Edge::None && !self->edge_resizing_on()) self->show_edge_cursor(Edge::None);
        self->schedule_resized();
    }
    return FALSE;
}

void MainWindow::on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (allocation->width == self->m_width && allocation->height == self->m_height) return;
    self->m_width = allocation->width;
    self->m_height = allocation->height;
    self->schedule_resized();
}

gboolean MainWindow::forget_expected_state(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->m_expectation_source = 0;
    // The window manager never answered the toggle: report the real state again.
    self->m_expected_maximized.reset();
    self->schedule_resized();
    return G_SOURCE_REMOVE;
}

void MainWindow::schedule_resized() {
    if (m_listeners.empty() || m_resized_source) return;
    // A resize by the pointer allocates many sizes; the page hears about them at most 20 times a second.
    m_resized_source = g_timeout_add(50, &MainWindow::emit_resized, this);
}

gboolean MainWindow::emit_resized(gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    self->m_resized_source = 0;
    if (!self->m_window) return G_SOURCE_REMOVE;
    const int scale = gtk_widget_get_scale_factor(self->m_window);
    const Json size = {{"width", self->m_width * scale}, {"height", self->m_height * scale}};
    for (const auto& [id, event] : self->m_listeners) {
        if (event == kWindowResizedEvent) self->m_web->run_script(listener_event_script(id, event, size));
    }
    return G_SOURCE_REMOVE;
}

}  // namespace tobrisk::host
