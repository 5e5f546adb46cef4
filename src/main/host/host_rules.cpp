/*
 * Makes the host's decisions that need no window: which addresses are the application's own, how
 * page messages are put together and read, and how replies, files and events go back. A message
 * passes through MessageParts::add, may be peeked for its command, and is then parsed. The
 * envelope that answers it goes to bridge_reply_text, which writes it as text or leaves a long
 * byte result in ReplyBytes under an address the page fetches. The script run in the page is the
 * other end of this exchange, so markers and field names must change on both sides together.
 */
#include "main/host/host_rules.h"

#include "main/host_bridge.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <vector>

namespace tobrisk::host {

// The character after the origin must end the host part. The origin alone, or followed by "/a",
// "?x" or "#y", is accepted; followed by ".example" or ":81" it names another origin that merely
// shares the prefix, and is refused.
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
    // Compared whole, not by prefix, so an about: address with anything added is refused.
    return uri == "about:blank" || uri == "about:srcdoc";
}

// The page's one bridge global. `invoke` posts {cmd, args} as JSON text and settles with the
// envelope the host answers: the value on success, the error value (a text or an object)
// unchanged on failure. A success whose value is a long byte array names instead where its bytes
// wait ({"ok":true,"bytesAt":<address>}, see ReplyBytes). The shim takes them as one block:
// handed over as a memory file by the web-process module (`__TOBRISK_BYTES__`, see
// reply_hand_over.h) when it is loaded, otherwise fetched from the address. `invoke` answers
// them as the plain array of numbers the command returns, `invokeBytes` as a Uint8Array (whose
// buffer may not be transferable).
// `listen(event, handler)` registers a host event listener and resolves with a function that
// ends it; the host calls `__emit(id, {event, id, payload})` for each
// event ("window-resized" carries the window's {width, height}).
bool is_window_request(std::string_view request) {
    // The bar belongs to both prefixes: "plugin:windows|x" does not match.
    return request.starts_with("plugin:window|") || request.starts_with("plugin:event|");
}

// There is no default case: TerminatedByApi and a value outside the enumeration both end at the
// last return, so the answer is never null.
const char* web_process_end_word(WebProcessEnd end) {
    switch (end) {
        case WebProcessEnd::Crashed: return "crashed";
        case WebProcessEnd::ExceededMemoryLimit: return "memory";
        case WebProcessEnd::TerminatedByApi: break;
    }
    return "terminated";
}

std::string web_process_end_log_line(WebProcessEnd end) {
    const char* reason = end == WebProcessEnd::Crashed               ? "crashed"
                         : end == WebProcessEnd::ExceededMemoryLimit ? "exceeded the memory limit"
                                                                     : "terminated by API";
    return std::string("The web process ended (") + reason + "): loading the start page again";
}

// The word goes into the query unescaped, so it must hold no character with a meaning there, such
// as & or #. The words from web_process_end_word are plain letters.
std::string start_page_with_notice(std::string_view word) {
    return std::string(kStartPage) + "?" + kWebProcessEndedParam + "=" + std::string(word);
}

// A second run in the same document returns at once, which keeps the registered listeners and
// waiting downloads. A message of 600000 characters goes as parts of 262144, 262144 and 75712, the
// first two marked \x01 and the last \x02, the markers MessageParts::add looks for. A download
// that ends before the page calls awaitDownload has its outcome stored under its address, unless
// 64 entries are already there.
const std::string& bridge_shim_script() {
    static const std::string script = R"JS((function () {
  "use strict";
  if (window.__TOBRISK_IPC__ !== undefined) return;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tobrisk;
  if (!channel) return;
  var listeners = new Map();
  var load = window.fetch.bind(window);
  function fetchBytes(at) {
    return load(at, { cache: "no-store" }).then(function (response) {
      if (!response.ok) throw new Error("The host's answer could not be read (" + response.status + ")");
      return response.arrayBuffer();
    }).then(function (buffer) { return new Uint8Array(buffer); });
  }
  function takeBytes(at) {
    var handOver = window.__TOBRISK_BYTES__;
    if (typeof handOver !== "function") return fetchBytes(at);
    // The module fills its buffer through the C API, which pins it: it cannot be transferred,
    // so a caller that hands the bytes to a worker sends a copy.
    return new Promise(function (resolve, reject) { handOver(at, resolve, reject); })
      .then(function (buffer) { return new Uint8Array(buffer); }, function () { return fetchBytes(at); });
  }
  // A file the host read ahead as an import's open dialog closed: reading it, or asking whether
  // it exists, is answered by the web-process module (`__TOBRISK_READ_AHEAD__`) at once. A round
  // trip through the host just then waits behind the page's first frame after the dialog.
  function answeredAhead(cmd, args, keepBytes) {
    var ahead = window.__TOBRISK_READ_AHEAD__;
    if (typeof ahead !== "function" || args === null || typeof args !== "object" || typeof args.path !== "string") return undefined;
    if (cmd === "fs_path_exists") return ahead(args.path, true) ? true : undefined;
    if (cmd !== "fs_read_binary_file") return undefined;
    var buffer = ahead(args.path, false);
    if (!buffer) return undefined;
    var bytes = new Uint8Array(buffer);
    return keepBytes ? bytes : Array.from(bytes);
  }
  // A long message (a project being saved) goes in parts, each posted once the host has taken
  // the last: the host converts each part as it comes, and the window answers its input between
  // them rather than once after megabytes. Posts made meanwhile wait, so the host still takes
  // every request in the order it was made.
  var PART_CHARS = 262144;
  var sendingParts = false, waiting = [];
  function post(text) {
    if (sendingParts) {
      return new Promise(function (resolve, reject) { waiting.push(function () { post(text).then(resolve, reject); }); });
    }
    if (text.length <= PART_CHARS) return channel.postMessage(text);
    sendingParts = true;
    var at = 0;
    function done() {
      sendingParts = false;
      while (!sendingParts && waiting.length > 0) waiting.shift()();
    }
    function next() {
      var end = Math.min(at + PART_CHARS, text.length);
      // Each part is converted on its own: none may end inside a surrogate pair.
      if (end < text.length && (text.charCodeAt(end - 1) & 0xfc00) === 0xd800) end -= 1;
      var last = end === text.length;
      var reply = channel.postMessage((last ? "\x02" : "\x01") + text.slice(at, end));
      at = end;
      if (last) {
        done();
        return reply;
      }
      return reply.then(next, function (e) { done(); throw e; });
    }
    return next();
  }
  function call(cmd, args, keepBytes) {
    var ahead = answeredAhead(cmd, args, keepBytes);
    if (ahead !== undefined) return Promise.resolve(ahead);
    return new Promise(function (resolve, reject) {
      var text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
      post(text).then(function (reply) {
        var env = JSON.parse(reply);
        if (!env.ok) reject(env.error);
        else if (env.bytesAt === undefined) resolve(env.value);
        else takeBytes(env.bytesAt).then(function (bytes) { resolve(keepBytes ? bytes : Array.from(bytes)); }, reject);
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
  // How each download the page handed over ended, as the host reports it under the address the
  // page downloaded: the page waits on it before it says a file was stored.
  var downloads = new Map();
  function awaitDownload(address) {
    var early = downloads.get(address);
    downloads.delete(address);
    if (early !== undefined && early.outcome !== undefined) {
      return early.outcome.ok ? Promise.resolve(early.outcome.path) : Promise.reject(early.outcome.error);
    }
    return new Promise(function (resolve, reject) { downloads.set(address, { resolve: resolve, reject: reject }); });
  }
  function settleDownload(address, outcome) {
    var waiting = downloads.get(address);
    if (waiting !== undefined && waiting.resolve !== undefined) {
      downloads.delete(address);
      if (outcome.ok) waiting.resolve(outcome.path); else waiting.reject(outcome.error);
    } else if (downloads.size < 64) {
      downloads.set(address, { outcome: outcome });
    }
  }
  Object.defineProperty(window, "__TOBRISK_IPC__", {
    value: Object.freeze({ invoke: invoke, invokeBytes: invokeBytes, listen: listen, __emit: emit,
                           awaitDownload: awaitDownload, __download: settleDownload }),
    writable: false, enumerable: false, configurable: false
  });
})();)JS";
    return script;
}

Result<BridgeCall> parse_bridge_message(std::string_view text) {
    // With exceptions switched off, broken text yields a discarded value, which is not an object
    // and so ends in the same error as a wrong shape. The object test must stay first, because the
    // lookups after it need an object.
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
        return make_error("invalid bridge message: expected {\"cmd\": text, \"args\": value}");
    }
    BridgeCall call;
    call.cmd = message["cmd"].get<std::string>();
    // Moved, since the arguments may be megabytes of a project being saved. Without "args" the
    // call keeps its default.
    if (message.contains("args")) call.args = std::move(message["args"]);
    return call;
}

// Whole means `text` now holds a complete message, Held that more parts must come, TooLong that
// the message was dropped. With a limit of 10 bytes, parts of 6, 6 and 3 give Held, Held and
// TooLong: the second would make 12, so the held text is freed, and the refusal is reported once,
// at the last part. The message after it starts afresh.
MessageParts::Outcome MessageParts::add(std::string& text, uint64_t document) {
    // Tested before the marker, so that even an unmarked message from a new page clears what the
    // old one left.
    if (document != m_document) {
        // Parts of a page that has gone.
        m_held = std::string();
        m_refusing = false;
        m_document = document;
    }
    // The shim's unsplit messages are JSON objects and begin with a brace, so a marker cannot be
    // mistaken for the start of one.
    if (text.empty() || (text[0] != kMessagePart && text[0] != kMessageLastPart)) return Outcome::Whole;
    const bool last = text[0] == kMessageLastPart;
    // The marker is not part of the message, hence the - 1.
    if (!m_refusing && m_held.size() + text.size() - 1 > m_max_bytes) {
        m_held = std::string();
        m_refusing = true;  // the rest of this message's parts are dropped as they come
    }
    if (m_refusing) {
        text = std::string();
        if (!last) return Outcome::Held;
        m_refusing = false;
        return Outcome::TooLong;
    }
    // Appends from position 1, which leaves the marker out.
    m_held.append(text, 1);
    if (!last) return Outcome::Held;
    text = std::move(m_held);
    // A moved-from string has no specified content, so it is emptied for the next message.
    m_held = std::string();
    return Outcome::Whole;
}

// Finds the command without parsing what may be a very long message. It reads only the exact form
// the shim writes, "cmd" first and no spaces: {"cmd":"settings_get","args":{}} gives settings_get.
// An empty result means undecided, not invalid.
std::string peek_bridge_command(std::string_view text) {
    constexpr std::string_view head = R"({"cmd":")";
    if (!text.starts_with(head)) return {};
    // An escaped quote also ends the search, but then the name ends in a backslash, which the loop
    // below refuses.
    const size_t end = text.find('"', head.size());
    if (end == std::string_view::npos || end == head.size()) return {};
    const std::string_view name = text.substr(head.size(), end - head.size());
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == ':' || c == '|' || c == '-';
        if (!plain) return {};  // an escape or anything else: the whole parse decides
    }
    return std::string(name);
}

// JSON text may repeat a key, and the parser keeps the last one: {"cmd":"a","cmd":"b"} peeks as a
// but parses as b. Without the comparison, a choice made on the peeked name would be applied to
// another command. Pass a name that peek_bridge_command found, not its empty result.
Result<BridgeCall> parse_peeked_bridge_message(std::string_view text, std::string_view peeked) {
    Result<BridgeCall> call = parse_bridge_message(text);
    if (call && call->cmd != peeked) return make_error("invalid bridge message: it names more than one command");
    return call;
}

// Returns the array inside the envelope if it is a success made up wholly of integers from 0 to
// 255, otherwise null. The pointer is good only while the envelope is left unchanged. The size is
// tested first, so a short array is turned away without a look at its elements.
const OrderedJson* byte_array_value(const OrderedJson& envelope, size_t min_size) {
    if (!envelope.is_object()) return nullptr;
    auto ok = envelope.find("ok");
    auto value = envelope.find("value");
    if (ok == envelope.end() || *ok != true || value == envelope.end() || !value->is_array()) return nullptr;
    if (value->size() < min_size) return nullptr;
    for (const OrderedJson& element : *value) {
        // The JSON library keeps signed and unsigned integers apart, and is_number_integer holds
        // for both, so unsigned is tested first. A fraction such as 1.0 is neither and rules the
        // array out.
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

// A success whose value is a binary value (a byte result the command answered as such).
OrderedJson::binary_t* binary_value(OrderedJson& envelope) {
    if (!envelope.is_object()) return nullptr;
    auto ok = envelope.find("ok");
    auto value = envelope.find("value");
    if (ok == envelope.end() || *ok != true || value == envelope.end() || !value->is_binary()) return nullptr;
    return &value->get_binary();
}

// The bytes of a long byte result, moved out of the envelope; nothing for any other envelope.
std::optional<std::vector<uint8_t>> take_reply_bytes(OrderedJson& envelope) {
    if (OrderedJson::binary_t* binary = binary_value(envelope)) {
        // Short ones go as the array of numbers, as a short array would.
        if (binary->size() < kMinByteReply) return std::nullopt;
        // The library's binary type derives from the byte vector, so the cast lets the buffer
        // itself be moved instead of copied. The envelope has lost its bytes afterwards and must
        // not be written out.
        return std::move(static_cast<std::vector<uint8_t>&>(*binary));
    }
    const OrderedJson* value = byte_array_value(envelope);
    if (value == nullptr) return std::nullopt;
    std::vector<uint8_t> bytes;
    bytes.reserve(value->size());
    // byte_array_value has checked each element's range, so the narrowing loses nothing.
    for (const OrderedJson& b : *value) bytes.push_back(static_cast<uint8_t>(b.get<uint64_t>()));
    return bytes;
}

// Gives 16 random bytes as 32 hex digits, high half first: 0xA7 becomes "a7". getrandom may
// deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on until the
// array is full.
std::string random_token() {
    uint8_t random[16];
    size_t got = 0;
    while (got < sizeof random) {
        const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
        else if (errno != EINTR) std::abort();  // no system randomness: nothing sound to fall back on
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (uint8_t b : random) {
        token += kHex[b >> 4];
        token += kHex[b & 15];
    }
    return token;
}

}  // namespace

// Makes room before adding, by dropping the oldest reply at the front; a page that asks for that
// address later finds nothing. Do not keep a pointer from find() across this call or take().
std::string ReplyBytes::hold(std::vector<uint8_t> bytes) {
    if (m_held.size() >= kMaxHeldReplies) m_held.erase(m_held.begin());
    std::string address = std::string(kAppOrigin) + kReplyBytesPath + random_token();
    m_held.emplace_back(address, std::move(bytes));
    return address;
}

const std::vector<uint8_t>* ReplyBytes::find(std::string_view uri) const {
    for (const auto& [address, bytes] : m_held) {
        if (address == uri) return &bytes;
    }
    return nullptr;
}

// Hands the bytes over once: the entry is erased, so a second take of the same address gives
// nothing. The bytes are moved out before the erase destroys them.
std::optional<std::vector<uint8_t>> ReplyBytes::take(std::string_view uri) {
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->first != uri) continue;
        std::vector<uint8_t> bytes = std::move(it->second);
        m_held.erase(it);
        return bytes;
    }
    return std::nullopt;
}

std::string bridge_reply_text(OrderedJson& envelope, ReplyBytes& held) {
    std::optional<std::vector<uint8_t>> bytes = take_reply_bytes(envelope);
    if (!bytes) return envelope_text(envelope);
    // Holds only ASCII, so a plain dump() will do; the other branch needs envelope_text, which
    // replaces bytes that are not UTF-8.
    return OrderedJson{{"ok", true}, {"bytesAt", held.hold(std::move(*bytes))}}.dump();
}

// Names the library file expected beside a board: "brd/Board.EMN" gives "brd/Board.emp", while
// "brd/board.v2" keeps its ending and gives "brd/board.v2.emp". Both kinds of slash end the folder
// part.
std::string usual_library_file(std::string_view board_path) {
    std::string path(board_path);
    const size_t slash = path.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    // Also keeps the subtraction below from wrapping around on a path shorter than four
    // characters.
    if (path.size() - name >= 4) {
        std::string ext = path.substr(path.size() - 4);
        // tolower is undefined for negative values, which a plain char above 127 can be, hence the
        // cast to unsigned char.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext == ".emn") path.resize(path.size() - 4);
    }
    return path + ".emp";
}

// Only the two open dialogs lead to a read ahead, and only when they answered a non-empty path; an
// error or a null value gives an empty list. The library path is derived from the board's name,
// not looked up, so the file need not exist.
std::vector<std::string> read_ahead_paths(std::string_view cmd, const OrderedJson& envelope) {
    if (cmd != "fs_pick_emn_file" && cmd != "fs_pick_odb_file") return {};
    if (!envelope.is_object() || envelope.value("ok", false) != true) return {};
    auto value = envelope.find("value");
    if (value == envelope.end() || !value->is_string() || value->get_ref<const std::string&>().empty()) return {};
    const std::string& chosen = value->get_ref<const std::string&>();
    if (cmd == "fs_pick_odb_file") return {chosen};
    return {chosen, usual_library_file(chosen)};
}

ReadAheadFile open_read_ahead(const std::string& path) {
    // c_str() would end at an embedded NUL, and a different, shorter path would be opened.
    if (path.empty() || path.find('\0') != std::string::npos) return {};
    // Non-blocking: a FIFO under the name must not hold the host; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st{};
    // The open descriptor is examined, not the path, so the check and later reads concern the same
    // file even if the name is replaced meanwhile. Directories, which open for reading too, are
    // refused here as well.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    // The size is the one at this moment; the file can still grow or shrink before it is read.
    return {fd, static_cast<uint64_t>(st.st_size)};
}

// Copies the bytes into an anonymous memory file and returns its descriptor, which the caller must
// close, or -1 on failure. Writing leaves the file position at the end, so a reader has to map the
// file, seek back or read at an explicit offset. An empty vector gives an empty file.
int memory_file_of(const std::vector<uint8_t>& bytes) {
    const int fd = ::memfd_create("tobrisk-reply", MFD_CLOEXEC);
    if (fd < 0) return -1;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            // A write may take only part of the bytes; the next turn continues behind them. An
            // interrupted one is simply repeated.
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The id appears twice: as the argument that finds the handler and inside the event the handler
// receives. The leading test makes the script do nothing in a page without the bridge. dump()
// throws on text that is not UTF-8, so event and payload must be valid.
std::string listener_event_script(int64_t listener_id, std::string_view event, const Json& payload) {
    const std::string id = std::to_string(listener_id);
    const Json body = {{"event", event}, {"id", listener_id}, {"payload", payload}};
    return "window.__TOBRISK_IPC__ && window.__TOBRISK_IPC__.__emit(" + id + ", " + body.dump() + ");";
}

// Builds a file filter pattern that ignores case: "emn" gives "*.[eE][mM][nN]" and "7z" gives
// "*.7[zZ]".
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
            // In brackets a wildcard stands for itself: a star becomes [*].
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// Corners reach twice the band along each side, which makes them easier to hit. With an 800 by 600
// window and a band of 8, (12, 3) is NorthWest, (20, 3) is North, and (12, 12) is None because it
// lies in neither band.
Edge edge_at(double x, double y, int width, int height, int band) {
    const bool west = x < band, east = x >= width - band;
    const bool north = y < band, south = y >= height - band;
    const int reach = 2 * band;
    const bool near_west = x < reach, near_east = x >= width - reach;
    const bool near_north = y < reach, near_south = y >= height - reach;
    // Corners come before sides, since a corner point also satisfies a side's test. In a window so
    // small that the bands overlap, the first match wins, so north goes before south and west
    // before east.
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
