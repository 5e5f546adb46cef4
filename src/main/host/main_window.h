// The one frameless main window: its settings, resizing from the edges, the window operations
// the page may request, and the window-resized event for the page's listeners.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/app_config.h"
#include "main/host/app_web_view.h"
#include "main/host/close_gate.h"
#include "main/host/host_rules.h"
#include "main/host_bridge.h"

namespace tobrisk::host {

class MainWindow final : public WindowOperations {
public:
    MainWindow() = default;
    ~MainWindow() override;

    /// Opens the window "main" on the start page; requests go to `bridge`.
    Status open(const AppContext& context, Platform& platform, HostBridge& bridge);
    GtkWindow* window() const { return GTK_WINDOW(m_window); }
    /// Waits for a request still running on a worker thread (after the main loop has ended).
    void finish_requests() {
        if (m_web) m_web->finish_requests();
    }

    std::optional<Result<Json>> run(const std::string& request, const Json& args) override;

private:
    struct Press {
        guint button = 0;
        double x_root = 0, y_root = 0;
        guint32 time = 0;
        bool held = false;
        // The page asked to move the window with this press: the move starts once the pointer
        // travels, so a click or double click without motion still reaches the page whole.
        bool move_requested = false;
    };

    static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);
    static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static void on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer self);
    static gboolean emit_resized(gpointer self);
    static gboolean forget_expected_state(gpointer self);
    static void on_first_frame(GdkFrameClock*, gpointer self);
    static gboolean load_start_page(gpointer self);
    struct CloseAsk {
        MainWindow* window;
        GCancellable* cancellable;  // referenced
    };
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static void on_close_answer(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_close_timeout(gpointer self);

    /// Ends a close the page was asked about: logs, and closes unless the page keeps the window.
    void end_close(const CloseOutcome& outcome);
    bool is_maximized() const;
    bool edge_resizing_on() const;
    void show_edge_cursor(Edge edge);
    void schedule_resized();

    GtkWidget* m_window = nullptr;
    Platform* m_platform = nullptr;
    std::unique_ptr<AppWebView> m_web;
    // A close waits for the page to write what it has not saved, up to kCloseAnswerWaitMs.
    CloseGate m_close;
    bool m_closing = false;  // the window is going: delete-event lets it
    GCancellable* m_close_ask = nullptr;
    guint m_close_timeout = 0;
    Press m_press;
    Edge m_cursor_edge = Edge::None;
    int m_width = 0, m_height = 0;
    // The state a toggle asked for, until the window manager confirms it: the page queries
    // is-maximised right after toggling and must see the new state.
    std::optional<bool> m_expected_maximized;
    guint m_expectation_source = 0;
    guint m_resized_source = 0;
    // The start page loads once the window has drawn its first frame, or after a while if it
    // draws none (mapped on another desktop, say): the pending load, as a timeout or an idle.
    guint m_load_fallback_source = 0;
    GdkFrameClock* m_frame_clock = nullptr;
    // Listener id -> event name; a new document starts with none.
    std::map<int64_t, std::string> m_listeners;
    int64_t m_next_listener = 1;
};

}  // namespace tobrisk::host
