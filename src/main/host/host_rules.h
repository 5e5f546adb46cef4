// The desktop host's decisions that need no display: which addresses belong to the application,
// where a download lands, which window edge the pointer is on, how a page message reads and how
// a reply reaches it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/command.h"
#include "common/result.h"
#include "main/download_path.h"

namespace tobrisk::host {

/// The application's own pages are served on this scheme and host.
inline constexpr const char* kAppScheme = "tobrisk";
inline constexpr const char* kAppOrigin = "tobrisk://app";
inline constexpr const char* kStartPage = "tobrisk://app/";

/// The name of the page's message channel (window.webkit.messageHandlers.<name>).
inline constexpr const char* kBridgeChannel = "tobrisk";

/// The smallest byte array worth sending as bytes (below it, JSON text costs no more).
inline constexpr size_t kMinByteReply = 256;

/// The event the host sends to listeners when the window's size or maximised state changes.
inline constexpr const char* kWindowResizedEvent = "window-resized";

/// True for an address of the application's origin ("tobrisk://app", then "/", "?", "#" or end).
bool is_app_uri(std::string_view uri);

/// Whether a page or frame may be navigated to `uri`: only the application's origin, blob
/// addresses it made itself (downloads), and the empty frame documents.
bool is_navigation_allowed(std::string_view uri);

/// A request the window answers alone ("plugin:window|...", "plugin:event|..."): it reads and
/// changes no state that command bodies see.
bool is_window_request(std::string_view request);

/// Why the web process ended, as WebKit tells.
enum class WebProcessEnd { Crashed, ExceededMemoryLimit, TerminatedByApi };
/// The start page's query parameter that tells the page, once, why it was loaded again; its
/// value is web_process_end_word.
inline constexpr const char* kWebProcessEndedParam = "webProcessEnded";
/// "crashed", "memory" or "terminated".
const char* web_process_end_word(WebProcessEnd end);
/// The log line, with WebKit's reason.
std::string web_process_end_log_line(WebProcessEnd end);
/// The start page's address carrying `word` in kWebProcessEndedParam.
std::string start_page_with_notice(std::string_view word);

/// The script injected at document start into the top frame: defines the page's bridge global.
const std::string& bridge_shim_script();

/// One page request as the shim posts it: the JSON text {"cmd": name, "args": value}.
struct BridgeCall {
    std::string cmd;
    Json args = Json::object();
};
Result<BridgeCall> parse_bridge_message(std::string_view text);
/// A long message comes in parts (the shim's `post`): every part but the last starts with
/// kMessagePart, the last with kMessageLastPart; a message that fits in one comes whole.
inline constexpr char kMessagePart = '\x01';
inline constexpr char kMessageLastPart = '\x02';
/// More than the host takes in one message: a page's request, even a whole project, is far less.
inline constexpr size_t kMaxMessageBytes = size_t{1} << 30;

/// Puts a page's parts together. `add` takes each message as it comes: a whole one is left as it
/// is (Whole); a part is kept (Held: answer it at once and wait for more); the last part is
/// replaced by the whole message (Whole), or emptied when the whole would pass kMaxMessageBytes
/// (TooLong). Parts of a page that has gone are dropped.
class MessageParts {
public:
    enum class Outcome { Whole, Held, TooLong };
    explicit MessageParts(size_t max_bytes = kMaxMessageBytes) : m_max_bytes(max_bytes) {}
    Outcome add(std::string& text, uint64_t document);

private:
    size_t m_max_bytes;
    std::string m_held;
    bool m_refusing = false;
    uint64_t m_document = 0;
};

/// The command a message names when it starts as the shim writes it ({"cmd":"name",...}),
/// read without parsing the rest; empty when it does not start so.
std::string peek_bridge_command(std::string_view text);
/// parse_bridge_message for a message whose command was peeked: one naming another (a repeated
/// "cmd" key) is refused, so it never runs where only the peeked one may.
Result<BridgeCall> parse_peeked_bridge_message(std::string_view text, std::string_view peeked);

/// A success envelope's value when it is a byte array (integers 0 to 255) of at least
/// `min_size` elements; otherwise null.
const OrderedJson* byte_array_value(const OrderedJson& envelope, size_t min_size = kMinByteReply);

/// Where the page fetches a long byte reply: kAppOrigin, this path, then the reply's token.
inline constexpr const char* kReplyBytesPath = "/_bridge/bytes/";
/// Byte replies kept for the page at most; a page that never fetches one loses the oldest.
inline constexpr size_t kMaxHeldReplies = 8;

/// Long byte replies waiting for the page to fetch them from the application's scheme, each
/// once, at an address with a random token: the web view's reply channel carries text well but
/// no bytes (a typed array arrives as an object with one key per byte), while the page reads a
/// fetched body as one block.
class ReplyBytes {
public:
    /// Keeps `bytes` and answers the address the page fetches them from.
    std::string hold(std::vector<uint8_t> bytes);
    /// The bytes held for `uri`, left in place; null for any other address.
    const std::vector<uint8_t>* find(std::string_view uri) const;
    /// The bytes held for `uri`, taken out: nothing for any other address, nor a second time.
    std::optional<std::vector<uint8_t>> take(std::string_view uri);
    /// Forgets every reply (a new document will fetch none of them).
    void clear() { m_held.clear(); }
    size_t size() const { return m_held.size(); }

private:
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_held;  // address, bytes; oldest first
};

/// The reply text for an envelope: its JSON, except that a success holding a byte array (see
/// byte_array_value) or a binary value (a byte result the command answered as such) of at least
/// kMinByteReply bytes is written {"ok":true,"bytesAt":"<address>"}, its bytes moved into `held`
/// for the page to fetch. The page's `invoke` turns them back into the same plain array of
/// numbers; a shorter binary value is written as its array of numbers.
std::string bridge_reply_text(OrderedJson& envelope, ReplyBytes& held);

/// The files the page reads as soon as `cmd` has answered `envelope`, so the host reads them
/// ahead (see kReadAheadMessage): the archive or board file an import's open dialog chose and,
/// for an IDF board file, the library file beside it under its usual name. Empty otherwise.
std::vector<std::string> read_ahead_paths(std::string_view cmd, const OrderedJson& envelope);

/// The IDF library file a board file names first: its stem with ".emp" ("b.EMN" -> "b.emp").
std::string usual_library_file(std::string_view board_path);

/// A regular file opened to be read ahead, read-only and close-on-exec, with its size; an fd of
/// -1 for anything else (no such file, a folder or device, a path holding NUL), which the page's
/// own read then answers with its error.
struct ReadAheadFile {
    int fd = -1;
    uint64_t size = 0;
};
ReadAheadFile open_read_ahead(const std::string& path);

/// A memory file (memfd) holding `bytes`, for the web process to map; -1 when it cannot be made.
int memory_file_of(const std::vector<uint8_t>& bytes);

/// The JavaScript that hands one event to the page's listener `listener_id`.
std::string listener_event_script(int64_t listener_id, std::string_view event, const Json& payload);

/// A file-dialog pattern that matches `extension` in any letter case: "emn" -> "*.[eE][mM][nN]".
std::string any_case_pattern(std::string_view extension);

/// The window edge or corner under a pointer at (x, y) in a window of the given size, within a
/// band of `band` pixels (corners reach twice as far along each edge).
enum class Edge { None, North, South, East, West, NorthWest, NorthEast, SouthWest, SouthEast };
Edge edge_at(double x, double y, int width, int height, int band = 6);

}  // namespace tobrisk::host
