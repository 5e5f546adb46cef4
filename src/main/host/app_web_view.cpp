#include "main/host/app_web_view.h"

#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "common/command_table.h"
#include "common/side_module.h"
#include "config/app_config.h"
#include "main/fs_commands.h"
#include "main/host/host_rules.h"
#include "main/host/reply_hand_over.h"
#include "main/host/stored_theme.h"

namespace tobrisk::host {
namespace {

std::string user_dir(const char* base) { return std::string(base) + "/" + kAppIdentifier; }

bool path_taken(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

constexpr size_t kLargeMessageBytes = 1 << 20;

// After a large message (a project saved, a file read) the pages of its copies lie free in the
// allocator's heap, where they would stay for the rest of the session: they go back. The page's
// own copies are its script engine's garbage: the web-process module has it collected.
void give_back_after(size_t message_bytes, WebKitWebView* view) {
    if (message_bytes <= kLargeMessageBytes) return;
    malloc_trim(0);
    if (!view) return;
    WebKitUserMessage* collect = webkit_user_message_new(kCollectGarbageMessage, nullptr);
    webkit_web_view_send_message_to_page(view, collect, nullptr, nullptr, nullptr);
}

OrderedJson failure_envelope(const std::string& text) {
    OrderedJson env = OrderedJson::object();
    env["ok"] = false;
    env["error"] = text;
    return env;
}

// Finishes a request of the application's scheme with `body` (taken) and these headers.
void finish_scheme_request(WebKitURISchemeRequest* request, GBytes* body, guint status, const char* mime_type,
                           const std::vector<std::pair<std::string, std::string>>& header_lines) {
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    webkit_uri_scheme_response_set_content_type(response, mime_type);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : header_lines) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

// Answers the page's fetch of a byte reply with the bytes themselves, handed to the stream
// without a copy.
void serve_reply_bytes(WebKitURISchemeRequest* request, std::vector<uint8_t> bytes) {
    struct Held {
        std::vector<uint8_t> bytes;
        GWeakRef view;  // the page may be gone by the time the loader lets the bytes go
    };
    auto* held = new Held{std::move(bytes), {}};
    g_weak_ref_init(&held->view, webkit_uri_scheme_request_get_web_view(request));
    GBytes* body = g_bytes_new_with_free_func(held->bytes.data(), held->bytes.size(), [](gpointer data) {
        auto* done = static_cast<Held*>(data);
        const size_t size = done->bytes.size();
        auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&done->view));
        g_weak_ref_clear(&done->view);
        delete done;
        give_back_after(size, view);
        if (view) g_object_unref(view);
    }, held);
    finish_scheme_request(request, body, 200, "application/octet-stream", {{"Cache-Control", "no-store"}});
}

}  // namespace

AppWebView::AppWebView(const AssetTable& assets, Platform& platform, RequestHandler handler)
    : m_assets(assets), m_platform(platform), m_handler(std::move(handler)) {
    // Local storage and the rest of the page's data live in the application's own folders.
    const std::string data_dir = user_dir(g_get_user_data_dir());
    const std::string cache_dir = user_dir(g_get_user_cache_dir());
    m_background = stored_background(data_dir);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    m_context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (const std::string folder = program_folder(); !folder.empty()) {
        const std::string modules = folder + "/" + kWebProcessModuleFolder;
        webkit_web_context_set_web_extensions_directory(m_context, modules.c_str());
    }

    webkit_web_context_register_uri_scheme(m_context, kAppScheme, &AppWebView::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
    g_signal_connect(m_context, "download-started", G_CALLBACK(&AppWebView::on_download_started), this);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeChannel, nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + kBridgeChannel;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&AppWebView::on_message), this);
    WebKitUserScript* shim = webkit_user_script_new(
        bridge_shim_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, shim);
    webkit_user_script_unref(shim);

    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context,
                                          "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_ref_sink(m_view);
    // The rendering is WebKit's default, with or without a GPU. Without one, no choice that
    // WebKitGTK 2.50 offers (acceleration policy "never", compositing or the DMA-BUF renderer
    // off, Skia's CPU rendering or a CPU-drawn 2D canvas) keeps Mesa's software driver and its
    // LLVM out of the web process, which sets up its EGL display at start whatever the policy.
    // None lowered the web process's memory by more than a run's spread, and both CPU ones
    // slowed the 3D view's frames.

    // Until the page paints, the view shows this instead of white.
    const GdkRGBA background{m_background.red, m_background.green, m_background.blue, 1};
    webkit_web_view_set_background_color(m_view, &background);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(&AppWebView::on_decide_policy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(&AppWebView::on_create), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(&AppWebView::on_load_changed), this);
    g_signal_connect(m_view, "user-message-received", G_CALLBACK(&AppWebView::on_user_message), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(&AppWebView::on_web_process_terminated), this);
}

AppWebView::~AppWebView() {
    m_runner.finish();
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_context, this);
    g_object_unref(m_view);
    g_object_unref(m_context);
}

AppWebView::ReplyChannel::~ReplyChannel() {
    if (reply) webkit_script_message_reply_unref(reply);
    if (context) g_object_unref(context);
}

void AppWebView::load_start_page(const std::string& notice) {
    // The start page goes to the web process with the load itself, so its parse starts without a
    // request back to this process, whose main loop is drawing the new window just then. Its
    // address is the application's own, as if it had come through the scheme; its files do.
    const AssetResponse page = serve_asset_request(m_assets, kStartPage, kAppOrigin);
    const std::string address = notice.empty() ? std::string(kStartPage) : start_page_with_notice(notice);
    if (page.mime_type != "text/html") {
        webkit_web_view_load_uri(m_view, address.c_str());
        return;
    }
    GBytes* html = g_bytes_new(page.body.data(), page.body.size());
    webkit_web_view_load_bytes(m_view, html, "text/html", "UTF-8", address.c_str());
    g_bytes_unref(html);
}

void AppWebView::run_script(const std::string& script) {
    webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool AppWebView::shows_own_page() const {
    const char* uri = webkit_web_view_get_uri(m_view);
    return uri && is_app_uri(uri);
}

void AppWebView::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri || !is_app_uri(uri)) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such address: %s", uri ? uri : "");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    if (std::optional<std::vector<uint8_t>> bytes = self->m_reply_bytes.take(uri)) {
        serve_reply_bytes(request, std::move(*bytes));
        return;
    }
    AssetResponse asset = serve_asset_request(self->m_assets, uri, kAppOrigin);
    finish_scheme_request(request, g_bytes_new(asset.body.data(), asset.body.size()),
                          static_cast<guint>(asset.status), asset.mime_type.c_str(), asset.headers);
}

gboolean AppWebView::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    std::string message;
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        message = text;
        g_free(text);
    }
    const MessageParts::Outcome outcome = self->m_parts.add(message, self->m_document);
    if (outcome == MessageParts::Outcome::Held) {
        // Taken: the page posts the next part on this answer.
        JSCValue* taken = jsc_value_new_string(jsc_value_get_context(value), "");
        webkit_script_message_reply_return_value(reply, taken);
        g_object_unref(taken);
        return TRUE;
    }
    auto channel = std::make_shared<ReplyChannel>();
    channel->context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    channel->reply = webkit_script_message_reply_ref(reply);
    // Decided on arrival: the page that sent the request, not whatever is shown when it runs.
    const bool own_page = self->shows_own_page();
    const size_t sent = message.size();

    HostRequest request;
    request.document = self->m_document;
    std::string cmd;
    if (outcome == MessageParts::Outcome::TooLong) {
        request.run = [] { return failure_envelope("the page's request is too long for the host to take"); };
    } else if (std::string peeked = peek_bridge_command(message); !peeked.empty() && runs_on_worker(peeked)) {
        // A command for the worker is parsed there too: an autosave's message is megabytes of JSON,
        // tens of milliseconds in which the window would forward no input to the page.
        cmd = peeked;
        request.runs = HostRequest::Runs::OnWorker;
        auto text = std::make_shared<std::string>(std::move(message));
        request.run = [self, text, peeked = std::move(peeked), own_page] {
            Result<BridgeCall> call = parse_peeked_bridge_message(*text, peeked);
            *text = std::string();
            if (!call) return failure_envelope(call.error().message);
            return self->m_handler(call->cmd, call->args, own_page);
        };
    } else if (auto parsed = parse_bridge_message(message); !parsed) {
        message = std::string();
        request.run = [text = parsed.error().message] { return failure_envelope(text); };
    } else {
        message = std::string();
        cmd = parsed->cmd;
        if (runs_on_worker(cmd)) request.runs = HostRequest::Runs::OnWorker;
        // A cancel touches only what the running export polls, as window requests touch only the window.
        else if (is_window_request(cmd) || answers_ahead(cmd)) request.runs = HostRequest::Runs::WindowOnly;
        auto call = std::make_shared<BridgeCall>(std::move(*parsed));
        request.run = [self, call, own_page] {
            OrderedJson envelope = self->m_handler(call->cmd, call->args, own_page);
            call->args = Json();  // the arguments (a whole project) go as soon as they have served
            return envelope;
        };
    }
    request.answer = [self, channel, cmd, own_page, sent](OrderedJson& envelope) {
        self->answer(*channel, cmd, own_page, envelope, sent);
    };
    self->m_runner.push(std::move(request));
    return TRUE;
}

void AppWebView::answer(ReplyChannel& channel, const std::string& cmd, bool own_page, OrderedJson& envelope,
                        size_t sent) {
    if (!channel.reply) return;  // answered once only
    // Sent ahead of the answer: the page takes them as soon as the answer comes.
    if (!cmd.empty()) read_ahead(cmd, envelope, own_page);
    {
        const std::string text = bridge_reply_text(envelope, m_reply_bytes);
        sent += text.size();
        JSCValue* result = jsc_value_new_string(channel.context, text.c_str());
        webkit_script_message_reply_return_value(channel.reply, result);
        g_object_unref(result);
    }
    webkit_script_message_reply_unref(channel.reply);
    channel.reply = nullptr;
    g_object_unref(channel.context);
    channel.context = nullptr;
    give_back_after(sent, m_view);
}

void AppWebView::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    const WebProcessEnd end = reason == WEBKIT_WEB_PROCESS_CRASHED                    ? WebProcessEnd::Crashed
                              : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? WebProcessEnd::ExceededMemoryLimit
                                                                                   : WebProcessEnd::TerminatedByApi;
    const std::string line = web_process_end_log_line(end);
    std::fprintf(stderr, "%s\n", line.c_str());
    (void)fs_append_log(self->m_platform, "error", line);
    // Its waiting requests are answered (into the void) without running: the queue never waits
    // for a page that is gone, and nothing it asked for runs after its page has died.
    const uint64_t gone = self->m_document++;
    self->m_runner.drop_document(gone, failure_envelope("the page that sent this request has gone"));
    self->m_reply_bytes.clear();
    self->load_start_page(web_process_end_word(end));
}

void AppWebView::read_ahead(const std::string& cmd, const OrderedJson& envelope, bool own_page) {
    if (!own_page) return;
    for (const std::string& path : read_ahead_paths(cmd, envelope)) {
        // The file itself goes, read-only: the module reads it straight into the page's buffer,
        // with no copy made here first.
        const ReadAheadFile file = open_read_ahead(path);
        if (file.fd < 0) continue;  // the page's own read answers whatever is wrong with it
        GUnixFDList* files = g_unix_fd_list_new_from_array(&file.fd, 1);  // takes the file
        WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
            kReadAheadMessage, g_variant_new("(st)", path.c_str(), static_cast<guint64>(file.size)), files);
        g_object_unref(files);
        webkit_web_view_send_message_to_page(m_view, message, nullptr, nullptr, nullptr);
    }
}

gboolean AppWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (!uri || !is_navigation_allowed(uri)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* AppWebView::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // the application has one window
}

void AppWebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    self->m_reply_bytes.clear();  // the new document fetches none of the old one's replies
    if (self->m_new_document) self->m_new_document();
}

gboolean AppWebView::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    if (g_strcmp0(webkit_user_message_get_name(message), kReplyBytesMessage) != 0) return FALSE;
    GVariant* address = webkit_user_message_get_parameters(message);
    const std::vector<uint8_t>* bytes = nullptr;
    if (self->shows_own_page() && address && g_variant_is_of_type(address, G_VARIANT_TYPE_STRING)) {
        bytes = self->m_reply_bytes.find(g_variant_get_string(address, nullptr));
    }
    const int fd = bytes ? memory_file_of(*bytes) : -1;
    size_t handed = 0;
    WebKitUserMessage* answer;
    if (fd < 0) {
        // The page then fetches the address, which answers the bytes or the error it always did.
        answer = webkit_user_message_new(kReplyBytesMessage, g_variant_new_uint64(0));
    } else {
        GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);  // takes the file
        answer = webkit_user_message_new_with_fd_list(kReplyBytesMessage, g_variant_new_uint64(bytes->size()), files);
        g_object_unref(files);
        // Taken only once the file holds them: a failure above leaves them for the fetch.
        handed = bytes->size();
        self->m_reply_bytes.take(g_variant_get_string(address, nullptr));
    }
    webkit_user_message_send_reply(message, answer);
    give_back_after(handed, self->m_view);  // once the page has its answer
    return TRUE;
}

namespace {

// What the host knows of one download until it has finished: the address the page handed over
// (the page waits on its outcome under it) and why the host itself stopped it, if it did.
struct DownloadState {
    std::string address;
    std::string refusal;
    bool failed = false;
};
constexpr const char* kDownloadStateKey = "tobrisk-download";

DownloadState* download_state(WebKitDownload* download) {
    return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), kDownloadStateKey));
}

}  // namespace

void AppWebView::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* state = new DownloadState;
    if (WebKitURIRequest* request = webkit_download_get_request(download)) {
        if (const char* uri = webkit_uri_request_get_uri(request)) state->address = uri;
    }
    g_object_set_data_full(G_OBJECT(download), kDownloadStateKey, state,
                           [](gpointer p) { delete static_cast<DownloadState*>(p); });
    g_signal_connect(download, "decide-destination", G_CALLBACK(&AppWebView::on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(&AppWebView::on_download_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(&AppWebView::on_download_finished), data);
}

gboolean AppWebView::on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    DownloadState* state = download_state(download);
    auto folder = self->m_platform.downloads_dir();
    Status ready = folder ? ready_download_folder(*folder) : Status(folder.error());
    if (!ready) {
        // Stopped here with the reason; the failure that follows carries it to the page.
        if (state) state->refusal = ready.error().message;
        webkit_download_cancel(download);
        return TRUE;
    }
    const std::string path =
        free_download_path(*folder, suggested ? suggested : "", path_taken, max_file_name_bytes(*folder));
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        if (state) state->refusal = "cannot store the download as " + path;
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void AppWebView::on_download_failed(WebKitDownload* download, GError* error, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    DownloadState* state = download_state(download);
    if (!state) return;
    state->failed = true;
    const std::string reason = !state->refusal.empty() ? state->refusal
                               : error && error->message ? std::string(error->message)
                                                         : std::string("the download failed");
    std::fprintf(stderr, "download of %s failed: %s\n", state->address.c_str(), reason.c_str());
    self->report_download(state->address, {{"ok", false}, {"error", reason}});
}

void AppWebView::on_download_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<AppWebView*>(data);
    DownloadState* state = download_state(download);
    if (!state || state->failed) return;  // WebKit finishes a failed download too
    const char* destination = webkit_download_get_destination(download);
    char* path = destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    struct stat st;
    // The success the page announces is a file on disk, nothing less.
    if (path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        self->report_download(state->address, {{"ok", true}, {"path", path}});
    } else {
        self->report_download(state->address,
                              {{"ok", false}, {"error", std::string("the download was not stored: ") + (path ? path : "no file")}});
    }
    g_free(path);
}

void AppWebView::report_download(const std::string& address, const Json& outcome) {
    if (address.empty() || !shows_own_page()) return;
    const auto text = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    run_script("window.__TOBRISK_IPC__ && window.__TOBRISK_IPC__.__download && window.__TOBRISK_IPC__.__download(" +
               text(address) + ", " + text(outcome) + ");");
}

}  // namespace tobrisk::host
