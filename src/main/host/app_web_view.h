// The web view that shows the application: its own origin served from the embedded files, the
// page's bridge with its queue, the navigation rules and downloads.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/platform.h"
#include "config/asset_table.h"
#include "main/command.h"
#include "main/host/call_queue.h"
#include "main/host/host_rules.h"
#include "main/host/stored_theme.h"

namespace tobrisk::host {

class AppWebView {
public:
    /// Answers one page request with its envelope; `own_page` tells whether the requesting page
    /// is one of the application's own.
    using RequestHandler = std::function<OrderedJson(const std::string& request, const Json& args, bool own_page)>;

    AppWebView(const AssetTable& assets, Platform& platform, RequestHandler handler);
    ~AppWebView();
    AppWebView(const AppWebView&) = delete;
    AppWebView& operator=(const AppWebView&) = delete;

    /// The widget; the window that packs it keeps it alive.
    GtkWidget* widget() const { return GTK_WIDGET(m_view); }
    /// The page's background in the theme it stored, shown before it paints.
    const Background& background() const { return m_background; }
    void load_start_page();
    /// Runs a script in the page, ignoring its result.
    void run_script(const std::string& script);
    /// The view shows one of the application's own pages.
    bool shows_own_page() const;
    /// Called whenever a new document replaces the old one.
    void on_new_document(std::function<void()> callback) { m_new_document = std::move(callback); }

private:
    struct PendingCall {
        std::string message;
        bool own_page = false;
        JSCContext* context = nullptr;          // referenced
        WebKitScriptMessageReply* reply = nullptr;  // referenced
    };

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
    static gboolean drain_queue(gpointer self);

    void answer(PendingCall& call);
    /// Sends the page the files it reads next after `cmd` answered `envelope` (read_ahead_paths).
    void read_ahead(const std::string& cmd, const OrderedJson& envelope, bool own_page);

    const AssetTable& m_assets;
    Platform& m_platform;
    RequestHandler m_handler;
    std::function<void()> m_new_document;
    Background m_background = kDarkBackground;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    CallQueue<PendingCall> m_queue;
    ReplyBytes m_reply_bytes;  // long byte replies until the page takes them
    guint m_drain_source = 0;
};

}  // namespace tobrisk::host
