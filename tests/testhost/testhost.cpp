// The end-to-end test host: serves the embedded web application on 127.0.0.1 and answers each
// command through the real dispatcher, against a profile folder of the test's choosing, with
// scripted file dialogs and a launcher that only records. Only the transport differs from the
// desktop host: the bridge global is carried over HTTP instead of the web view's message handler.
//
//   tobrisk-testhost --port N --home DIR
//
//   POST /__invoke  {"cmd": name, "args": {...}}  ->  {"ok":true,"value":...} | {"ok":false,"error":...}
//   POST /__dialog  {"answer": path-or-null}      ->  queues the answer of the next file dialog
//   POST /__download {"name": n, "data": base64}  ->  {"ok":true,"path":...} | {"ok":false,"error":...}:
//                                                     stores a page's download in the Downloads folder
//                                                     as the desktop host does (name shortened to fit,
//                                                     made free; the folder's fault as the reason)
//   GET  /__dialogs                               ->  the dialogs shown so far (title, kind, ...)
//   GET  /__launched                              ->  the addresses handed to the launcher so far
//   GET  /tobrisk/latest.json                     ->  404: the update check asks this host, never the network
//
// Every POST must carry "Content-Type: application/json" and either no Origin or this host's
// own: a page of another origin in any browser on the machine could otherwise write files
// through it (a text/plain POST needs no preflight), as root in CI.
#include <httplib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/os_error.h"
#include "config/asset_table.h"
#include "main/download_path.h"
#include "main/host_bridge.h"
#include "update/update_check.h"

namespace {

using tobrisk::Json;

class TestPlatform final : public tobrisk::Platform {
public:
    explicit TestPlatform(std::string home) : m_home(std::move(home)) {}

    std::optional<std::string> profile_dir() const override { return m_home; }

    std::optional<std::string> pick_file(const tobrisk::FileDialogRequest& r) override {
        m_dialogs.push_back(Json{{"kind", r.kind == tobrisk::FileDialogRequest::Kind::Open ? "open" : "save"},
                                 {"title", r.title},
                                 {"filterName", r.filter.name},
                                 {"extensions", r.filter.extensions},
                                 {"defaultFileName", r.default_file_name},
                                 {"startFolder", r.start_folder}});
        if (m_answers.empty()) return std::nullopt;
        auto answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    tobrisk::Status launch_uri(const std::string& uri) override {
        m_launched.push_back(uri);
        return tobrisk::ok_status();
    }

    void queue_answer(std::optional<std::string> a) { m_answers.push_back(std::move(a)); }
    Json dialogs() const { return m_dialogs; }
    Json launched() const { return m_launched; }

private:
    std::string m_home;
    std::deque<std::optional<std::string>> m_answers;
    Json m_dialogs = Json::array();
    Json m_launched = Json::array();
};

// The window operations the page's window controls use, without a window: nothing is maximised
// until the page toggles it, and no resize event ever fires.
class FakeWindow final : public tobrisk::WindowOperations {
public:
    std::optional<tobrisk::Result<Json>> run(const std::string& request, const Json&) override {
        if (request == "plugin:window|is_maximized") return tobrisk::Result<Json>(Json(m_maximized));
        if (request == "plugin:window|toggle_maximize") m_maximized = !m_maximized;
        else if (request == "plugin:event|listen") return tobrisk::Result<Json>(Json(m_next_listener++));
        else if (request != "plugin:window|minimize" && request != "plugin:window|close" &&
                 request != "plugin:window|start_dragging" && request != "plugin:event|unlisten") {
            return std::nullopt;
        }
        return tobrisk::Result<Json>(Json(nullptr));
    }

private:
    bool m_maximized = false;
    int64_t m_next_listener = 1;
};

// The same global the desktop host injects, carried over HTTP.
constexpr const char* kBridgeShim = R"JS(<script>(function(){
  if (window.__TOBRISK_IPC__) return;
  function invoke(cmd, args) {
    return fetch("/__invoke", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ cmd: cmd, args: args === undefined ? {} : args })
    }).then(function (r) { return r.json(); }).then(function (env) {
      if (env.ok) return env.value;
      throw env.error;
    });
  }
  function listen(event, handler) {
    return invoke("plugin:event|listen", { event: event, target: { kind: "Window", label: "main" } })
      .then(function (id) {
        return function unlisten() { return invoke("plugin:event|unlisten", { event: event, eventId: id }); };
      });
  }
  // An archive dialog left unanswered hands over to the page's file input, which the browser
  // driver fills; an answered one gives the page a path, as the desktop host's dialog does.
  // A download is stored by this host, as the desktop host stores it, and answers its path or
  // the reason it failed.
  function storeDownload(blob, name) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () { resolve(String(reader.result).replace(/^[^,]*,/, "")); };
      reader.onerror = function () { reject(reader.error); };
      reader.readAsDataURL(blob);
    }).then(function (data) {
      return fetch("/__download", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ name: String(name), data: data })
      });
    }).then(function (r) { return r.json(); }).then(function (outcome) {
      if (outcome.ok) return outcome.path;
      throw outcome.error;
    });
  }
  window.__TOBRISK_IPC__ = Object.freeze({ invoke: invoke, listen: listen, __emit: function () {}, webFileInput: true,
                                           storeDownload: storeDownload });
})();</script>)JS";

// Hands a reply over as it is: a sized body is never compressed by the server library, so the
// pages (already compressed inside the program) and the command replies cost what they cost in
// the desktop host, and end-to-end timings measure the product instead of a Brotli encoder.
void set_plain_content(httplib::Response& res, std::string body, const std::string& type) {
    if (body.empty()) {
        res.set_content(std::string(), type);
        return;
    }
    auto shared = std::make_shared<std::string>(std::move(body));
    res.set_content_provider(shared->size(), type,
                             [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                 return sink.write(shared->data() + offset, length);
                             });
}

// Why a POST is refused (its status and text), or nothing when it may run.
std::optional<std::pair<int, std::string>> post_refusal(const httplib::Request& req, const std::string& own_origin) {
    if (req.has_header("Origin") && req.get_header_value("Origin") != own_origin) {
        return std::pair{403, "requests of another origin are refused"};
    }
    std::string type = req.get_header_value("Content-Type");
    if (auto semicolon = type.find(';'); semicolon != std::string::npos) type.erase(semicolon);
    while (!type.empty() && type.back() == ' ') type.pop_back();
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type != "application/json") return std::pair{415, "only application/json requests are accepted"};
    return std::nullopt;
}

// Standard base64 (the tail of a data: address); nothing when it holds anything else.
std::optional<std::string> base64_decoded(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else return std::nullopt;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>(bits >> 8));
            out.push_back(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    if (count == 3) {
        out.push_back(static_cast<char>(bits >> 10));
        out.push_back(static_cast<char>(bits >> 2));
    } else if (count == 2) {
        out.push_back(static_cast<char>(bits >> 4));
    } else if (count == 1) {
        return std::nullopt;
    }
    return out;
}

// Stores one download in the Downloads folder as the desktop host does, never over a file.
tobrisk::Result<std::string> store_download(const tobrisk::Platform& platform, const std::string& name,
                                            const std::string& bytes) {
    auto folder = platform.downloads_dir();
    if (!folder) return folder.error();
    if (tobrisk::Status ready = tobrisk::ready_download_folder(*folder); !ready) return ready.error();
    const auto taken = [](const std::string& path) {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    };
    const std::string path = tobrisk::free_download_path(*folder, name, taken, tobrisk::max_file_name_bytes(*folder));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return tobrisk::make_error(tobrisk::os_error_text(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int code = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return tobrisk::make_error(tobrisk::os_error_text(code));
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return tobrisk::make_error(tobrisk::os_error_text(errno));
    return path;
}

std::string inject_shim(std::string html) {
    auto head = html.find("<head>");
    if (head != std::string::npos) html.insert(head + 6, kBridgeShim);
    else html.insert(0, kBridgeShim);
    return html;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string home;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--port") port = std::atoi(argv[i + 1]);
        else if (flag == "--home") home = argv[i + 1];
    }
    if (port <= 0 || home.empty()) {
        std::fprintf(stderr, "usage: tobrisk-testhost --port N --home DIR\n");
        return 2;
    }
    // Anything that still asks the environment for the profile sees the test's folder too.
    setenv("HOME", home.c_str(), 1);

    TestPlatform platform(home);
    FakeWindow window;
    tobrisk::HostBridge bridge(platform, &window);
    const tobrisk::AssetTable& assets = tobrisk::embedded_asset_table();
    const std::string origin = "http://127.0.0.1:" + std::to_string(port);
    std::mutex one_at_a_time;  // commands run one at a time, to completion, in order

    // The update check (the page starts one 8 s after every menu bar mounts) asks this host.
    tobrisk::UpdateCheckOptions update_options = tobrisk::default_update_check_options();
    update_options.manifest_url = origin + "/tobrisk/latest.json";
    tobrisk::set_update_check_options(update_options);

    httplib::Server server;
    server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "GET" && req.method != "HEAD") {
            if (auto refused = post_refusal(req, origin)) {
                res.status = refused->first;
                set_plain_content(res, refused->second, "text/plain");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.Post("/__invoke", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(one_at_a_time);
        Json call = Json::parse(req.body, nullptr, false);
        std::string cmd = call.is_object() && call.contains("cmd") && call["cmd"].is_string()
                              ? call["cmd"].get<std::string>() : std::string();
        // Moved, never copied: the bridge refuses arguments nested too deep before anything copies them.
        Json args = call.is_object() && call.contains("args") ? std::move(call["args"]) : Json::object();
        tobrisk::OrderedJson envelope;
        try {
            envelope = bridge.handle(cmd, args, /*own_page=*/true);
        } catch (const std::exception& e) {
            // As in the desktop host: whatever escaped a command is still its answer.
            envelope = tobrisk::OrderedJson{{"ok", false}, {"error", e.what()}};
        }
        set_plain_content(res, tobrisk::envelope_text(envelope), "application/json");
    });
    server.Post("/__dialog", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(one_at_a_time);
        Json body = Json::parse(req.body, nullptr, false);
        const Json answer = body.is_object() && body.contains("answer") ? body["answer"] : Json();
        platform.queue_answer(answer.is_string() ? std::optional(answer.get<std::string>()) : std::nullopt);
        set_plain_content(res, "{}", "application/json");
    });
    server.Post("/__download", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(one_at_a_time);
        Json body = Json::parse(req.body, nullptr, false);
        Json outcome;
        const bool shaped = body.is_object() && body.contains("name") && body["name"].is_string() &&
                            body.contains("data") && body["data"].is_string();
        std::optional<std::string> bytes = shaped ? base64_decoded(body["data"].get<std::string>()) : std::nullopt;
        if (!bytes) {
            outcome = {{"ok", false}, {"error", "a download is {\"name\": text, \"data\": base64}"}};
        } else if (auto stored = store_download(platform, body["name"].get<std::string>(), *bytes)) {
            outcome = {{"ok", true}, {"path", *stored}};
        } else {
            outcome = {{"ok", false}, {"error", stored.error().message}};
        }
        set_plain_content(res, outcome.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    });
    server.Get("/__dialogs", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(one_at_a_time);
        set_plain_content(res, platform.dialogs().dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    });
    server.Get("/__launched", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(one_at_a_time);
        set_plain_content(res, platform.launched().dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
    });
    server.Get("/tobrisk/latest.json", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        set_plain_content(res, "no release", "text/plain");
    });
    server.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        std::string target = req.target.empty() ? req.path : req.target;
        tobrisk::AssetResponse a = tobrisk::serve_asset_request(assets, target, origin);
        std::string body(a.body.begin(), a.body.end());
        if (a.mime_type == "text/html") body = inject_shim(std::move(body));
        res.status = a.status;
        for (const auto& [k, v] : a.headers) {
            if (k != "Content-Type") res.set_header(k, v);
        }
        set_plain_content(res, std::move(body), a.mime_type);
    });

    // No address or port reuse: a second host on a taken port must fail, not share it.
    server.set_socket_options([](int) {});
    if (!server.bind_to_port("127.0.0.1", port)) {
        std::fprintf(stderr, "tobrisk-testhost: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("tobrisk-testhost listening on %s\n", origin.c_str());
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
