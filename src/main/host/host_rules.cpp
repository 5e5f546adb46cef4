#include "main/host/host_rules.h"

#include "main/host_bridge.h"

#include <glib.h>

#include <cctype>
#include <vector>

namespace tobrisk::host {

bool is_app_uri(std::string_view uri) {
    const std::string_view origin = kAppOrigin;
    if (!uri.starts_with(origin)) return false;
    if (uri.size() == origin.size()) return true;
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

bool is_navigation_allowed(std::string_view uri) {
    if (is_app_uri(uri)) return true;
    // Downloads made by the page (file-saver) navigate to a blob address of the page's origin.
    if (uri.starts_with("blob:") && is_app_uri(uri.substr(5))) return true;
    return uri == "about:blank" || uri == "about:srcdoc";
}

// The page's one bridge global. `invoke` posts {cmd, args} as JSON text and settles with the
// envelope the host answers: the value on success, the error value (a text or an object)
// unchanged on failure. A success whose value is a long byte array arrives as Base64 text
// ({"ok":true,"bytes":...}): `invoke` answers it as the plain array of numbers the command
// returns, `invokeBytes` as a Uint8Array. `listen(event, handler)` registers a host event listener and resolves
// with a function that ends it; the host calls `__emit(id, {event, id, payload})` for each
// event ("window-resized" carries the window's {width, height}).
const std::string& bridge_shim_script() {
    static const std::string script = R"JS((function () {
  "use strict";
  if (window.__TOBRISK_IPC__ !== undefined) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tobrisk;
  if (!channel) return;
  var listeners = new Map();
  var BASE64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  function fromBase64(text) {
    if (typeof Uint8Array.fromBase64 === "function") return Uint8Array.fromBase64(text);
    var digits = new Uint8Array(128), out = new Uint8Array(Math.floor(text.replace(/=+$/, "").length * 3 / 4)), n = 0;
    for (var d = 0; d < 64; d++) digits[BASE64.charCodeAt(d)] = d;
    for (var i = 0; i + 1 < text.length; i += 4) {
      var v = (digits[text.charCodeAt(i)] << 18) | (digits[text.charCodeAt(i + 1)] << 12)
            | (digits[text.charCodeAt(i + 2) & 127] << 6) | digits[text.charCodeAt(i + 3) & 127];
      out[n++] = v >> 16;
      if (n < out.length) out[n++] = (v >> 8) & 255;
      if (n < out.length) out[n++] = v & 255;
    }
    return out;
  }
  function call(cmd, args, keepBytes) {
    return new Promise(function (resolve, reject) {
      var text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      channel.postMessage(text).then(function (reply) {
        var env = JSON.parse(reply);
        if (!env.ok) reject(env.error);
        else if (env.bytes === undefined) resolve(env.value);
        else { var bytes = fromBase64(env.bytes); resolve(keepBytes ? bytes : Array.from(bytes)); }
      }, reject);
    });
  }
  function invoke(cmd, args) { return call(cmd, args, false); }
  function invokeBytes(cmd, args) { return call(cmd, args, true); }
  function listen(event, handler) {
    return invoke("plugin:event|listen", { event: event, target: { kind: "Window", label: "main" } })
      .then(function (id) {
        listeners.set(id, handler);
        return function unlisten() {
          if (!listeners.delete(id)) return Promise.resolve(null);
          return invoke("plugin:event|unlisten", { event: event, eventId: id });
        };
      });
  }
  function emit(id, event) {
    var handler = listeners.get(id);
    if (handler === undefined) return;
    try { handler(event); } catch (e) { console.error(e); }
  }
  Object.defineProperty(window, "__TOBRISK_IPC__", {
    value: Object.freeze({ invoke: invoke, invokeBytes: invokeBytes, listen: listen, __emit: emit }),
    writable: false, enumerable: false, configurable: false
  });
})();)JS";
    return script;
}

Result<BridgeCall> parse_bridge_message(std::string_view text) {
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        return make_error("invalid bridge message: expected {\"cmd\": text, \"args\": value}");
    }
    BridgeCall call;
    call.cmd = message["cmd"].get<std::string>();
    if (message.contains("args")) call.args = std::move(message["args"]);
    return call;
}

const OrderedJson* byte_array_value(const OrderedJson& envelope, size_t min_size) {
    if (!envelope.is_object()) return nullptr;
    auto ok = envelope.find("ok");
    auto value = envelope.find("value");
    if (ok == envelope.end() || *ok != true || value == envelope.end() || !value->is_array()) return nullptr;
    if (value->size() < min_size) return nullptr;
    for (const OrderedJson& element : *value) {
        if (element.is_number_unsigned()) {
            if (element.get<uint64_t>() > 255) return nullptr;
        } else if (element.is_number_integer()) {
            const int64_t v = element.get<int64_t>();
            if (v < 0 || v > 255) return nullptr;
        } else {
            return nullptr;
        }
    }
    return &*value;
}

namespace {

std::string base64_reply_text(const guchar* bytes, size_t size) {
    gchar* base64 = g_base64_encode(bytes, size);
    std::string text = std::string(R"({"ok":true,"bytes":")") + base64 + "\"}";
    g_free(base64);
    return text;
}

// A success whose value is a binary value (a byte result the command answered as such).
const OrderedJson::binary_t* binary_value(const OrderedJson& envelope) {
    if (!envelope.is_object()) return nullptr;
    auto ok = envelope.find("ok");
    auto value = envelope.find("value");
    if (ok == envelope.end() || *ok != true || value == envelope.end() || !value->is_binary()) return nullptr;
    return &value->get_binary();
}

}  // namespace

std::string bridge_reply_text(const OrderedJson& envelope) {
    if (const OrderedJson::binary_t* binary = binary_value(envelope)) {
        // Short ones go as the array of numbers, as a short array would.
        if (binary->size() < kMinByteReply) return envelope_text(envelope);
        return base64_reply_text(binary->data(), binary->size());
    }
    const OrderedJson* value = byte_array_value(envelope);
    if (value == nullptr) return envelope_text(envelope);
    std::vector<guchar> bytes;
    bytes.reserve(value->size());
    for (const OrderedJson& b : *value) bytes.push_back(static_cast<guchar>(b.get<uint64_t>()));
    return base64_reply_text(bytes.data(), bytes.size());
}

std::string listener_event_script(int64_t listener_id, std::string_view event, const Json& payload) {
    const std::string id = std::to_string(listener_id);
    const Json body = {{"event", event}, {"id", listener_id}, {"payload", payload}};
    return "window.__TOBRISK_IPC__ && window.__TOBRISK_IPC__.__emit(" + id + ", " + body.dump() + ");";
}

std::string free_download_path(const std::string& folder, std::string_view suggested,
                               const std::function<bool(const std::string&)>& exists) {
    // Only the last component of whatever the page or server suggests, never a folder.
    std::string name(suggested);
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "download";

    const std::string base = folder.ends_with('/') ? folder : folder + "/";
    std::string stem = name, ext;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    std::string candidate = base + name;
    for (int n = 1; exists(candidate); ++n) {
        candidate = base + stem + " (" + std::to_string(n) + ")" + ext;
    }
    return candidate;
}

std::string any_case_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(u));
            pattern += static_cast<char>(std::toupper(u));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

Edge edge_at(double x, double y, int width, int height, int band) {
    const bool west = x < band, east = x >= width - band;
    const bool north = y < band, south = y >= height - band;
    const int reach = 2 * band;
    const bool near_west = x < reach, near_east = x >= width - reach;
    const bool near_north = y < reach, near_south = y >= height - reach;
    if ((north && near_west) || (west && near_north)) return Edge::NorthWest;
    if ((north && near_east) || (east && near_north)) return Edge::NorthEast;
    if ((south && near_west) || (west && near_south)) return Edge::SouthWest;
    if ((south && near_east) || (east && near_south)) return Edge::SouthEast;
    if (north) return Edge::North;
    if (south) return Edge::South;
    if (west) return Edge::West;
    if (east) return Edge::East;
    return Edge::None;
}

}  // namespace tobrisk::host
