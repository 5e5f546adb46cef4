// The web view that shows the application: its own origin served from the embedded files, the
// page's bridge with its queue, the navigation rules and downloads.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "common/command.h"
#include "common/platform.h"
#include "config/asset_table.h"
#include "main/host/host_rules.h"
#include "main/host/request_runner.h"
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
    /// Loads the start page; with `notice`, the page says once why it was loaded again
    /// (see kWebProcessEndedParam).
    void load_start_page(const std::string& notice = {});
    /// Runs a script in the page, ignoring its result.
    void run_script(const std::string& script);
    /// The view shows one of the application's own pages.
    bool shows_own_page() const;
    /// Called whenever a new document replaces the old one.
    void on_new_document(std::function<void()> callback) { m_new_document = std::move(callback); }
    /// Waits for a request running on the worker thread (at shutdown, before the bridge goes).
    void finish_requests() { m_runner.finish(); }

private:
    // The page's reply channel of one request, held until it is answered.
    struct ReplyChannel {
        JSCContext* context = nullptr;              // referenced
        WebKitScriptMessageReply* reply = nullptr;  // referenced
        ~ReplyChannel();
    };

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer self);
    static void on_download_failed(WebKitDownload* download, GError* error, gpointer self);
    static void on_download_finished(WebKitDownload* download, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);

    /// Sends `envelope` back on `channel`, after the files `cmd` reads next (read_ahead).
    void answer(ReplyChannel& channel, const std::string& cmd, bool own_page, OrderedJson& envelope, size_t sent);
    /// Tells the page how the download of `address` ended: {"ok":true,"path":...} once the
    /// file is on disk, or {"ok":false,"error":reason}.
    void report_download(const std::string& address, const Json& outcome);
    /// Sends the page the files it reads next after `cmd` answered `envelope` (read_ahead_paths).
    void read_ahead(const std::string& cmd, const OrderedJson& envelope, bool own_page);

    const AssetTable& m_assets;
    Platform& m_platform;
    RequestHandler m_handler;
    std::function<void()> m_new_document;
    Background m_background = kDarkBackground;
    WebKitWebContext* m_context = nullptr;
    WebKitWebView* m_view = nullptr;
    ReplyBytes m_reply_bytes;  // long byte replies until the page takes them
    // Counts the web processes: requests of one that has died are never run.
    uint64_t m_document = 0;
    MessageParts m_parts;
    RequestRunner m_runner;  // last: its worker may still answer through the members above
};

}  // namespace tobrisk::host
