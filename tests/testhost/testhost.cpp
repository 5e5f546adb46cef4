// The end-to-end test host: serves the embedded web application on 127.0.0.1 and answers each
// command through the real dispatcher, against a profile folder of the test's choosing, with
// scripted file dialogs and a launcher that only records. Only the transport differs from the
// desktop host: the bridge global is carried over HTTP instead of the web view's message handler.
//
//   tobrisk-testhost --port N --home DIR
//
//   POST /__invoke  {"cmd": name, "args": {...}}  ->  {"ok":true,"value":...} | {"ok":false,"error":...}
//   POST /__dialog  {"answer": path-or-null}      ->  queues the answer of the next file dialog
//   GET  /__dialogs                               ->  the dialogs shown so far (title, kind, ...)
//   GET  /__launched                              ->  the addresses handed to the launcher so far
//   GET  /tobrisk/latest.json                     ->  404: the update check asks this host, never the network
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "config/asset_table.h"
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
  window.__TOBRISK_IPC__ = Object.freeze({ invoke: invoke, listen: listen, __emit: function () {}, webFileInput: true });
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
