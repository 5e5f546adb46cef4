// The shape of one native command: how a call arrives, how its arguments are read by kind, and
// how it is answered. Each command family contributes rows built from these pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tobrisk {

struct DbState;
class Platform;

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

/// One call as the host hands it over.
struct CommandCall {
    std::string name;
    Json args = Json::object();
    bool bytes_payload = false;  // the call carried raw bytes instead of a JSON value
    // The host's transport encodes byte results itself: a command may answer them as a JSON
    // binary value in place of the array of numbers (see bytes_reply).
    bool binary_bytes = false;
};

/// The one answer of a call: a success value or a failure value (a text, or an object).
struct CommandReply {
    bool ok = true;
    OrderedJson value;

    static CommandReply success(OrderedJson v) { return {true, std::move(v)}; }
    static CommandReply failure(OrderedJson v) { return {false, std::move(v)}; }
    static CommandReply failure(const Error& e) { return {false, e.message}; }
};

/// What a command body may reach besides its page arguments.
struct CommandContext {
    DbState& db;
    Platform& platform;
};

/// Reads a call's page arguments by key and kind. The first argument that cannot be read ends
/// the call with "invalid args `<key>` for command `<command>`: <reason>"; the reader throws an
/// ArgumentRejected that only the dispatcher catches, so bodies never see a half-read call.
class CommandArgs {
public:
    explicit CommandArgs(const CommandCall& call) : m_call(call) {}

    std::string text(std::string_view key) const;
    std::optional<std::string> text_or_null(std::string_view key) const;
    int64_t integer(std::string_view key) const;
    std::vector<uint8_t> bytes(std::string_view key) const;
    std::vector<std::string> text_list(std::string_view key) const;
    /// The touch reason: exactly "opened" or "saved".
    std::string reason(std::string_view key) const;
    /// Any JSON value, null included; only a missing key is rejected.
    const Json& any(std::string_view key) const;
    /// A record (object), read by `read` which returns the record or a reason text.
    template <class T, class Reader>
    T record(std::string_view key, Reader read) const {
        const Json& v = object_value(key);
        Result<T> r = read(v);
        if (!r) reject(key, r.error().message);
        return std::move(r).value();
    }
    /// A list of records, each read by `read`.
    template <class T, class Reader>
    std::vector<T> record_list(std::string_view key, Reader read) const {
        const Json& v = required(key);
        if (!v.is_array()) reject(key, type_mismatch(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const Json& item : v) {
            if (!item.is_object()) reject(key, type_mismatch(item, "a map"));
            Result<T> r = read(item);
            if (!r) reject(key, r.error().message);
            out.push_back(std::move(r).value());
        }
        return out;
    }

    [[noreturn]] void reject(std::string_view key, const std::string& reason) const;
    static std::string type_mismatch(const Json& value, std::string_view expected);

    const std::string& command() const { return m_call.name; }
    bool binary_bytes() const { return m_call.binary_bytes; }

private:
    const Json& required(std::string_view key) const;
    const Json& object_value(std::string_view key) const;
    const Json* find(std::string_view key) const;

    const CommandCall& m_call;
};

/// Thrown by CommandArgs only; caught in dispatch_command.
struct ArgumentRejected {
    std::string message;
};

using CommandAdapter = CommandReply (*)(const CommandArgs& args, CommandContext& ctx);

struct CommandRow {
    std::string_view name;
    CommandAdapter run;
    /// A command that may run for seconds (the STEP export): the desktop host runs it on a
    /// worker thread, so the window keeps answering meanwhile. Its body must touch nothing
    /// but its arguments and its own files.
    bool on_worker = false;
    /// A command that reads and changes nothing but what a running worker command polls (the
    /// STEP export's cancel): the desktop host answers it at once, ahead of that command, which
    /// would otherwise hold it until the export has ended.
    bool answers_ahead = false;
};

/// Answers a body's Result: the value converted by `to_json`, or its error text.
template <class T, class F>
CommandReply reply_from(const Result<T>& r, F to_json) {
    if (!r) return CommandReply::failure(r.error());
    return CommandReply::success(to_json(r.value()));
}
/// A byte result: the array of numbers every caller sees, or, for a host whose transport encodes
/// bytes itself (CommandCall::binary_bytes), the same bytes as a binary value, which saves
/// building one JSON number per byte.
inline CommandReply bytes_reply(Result<std::vector<uint8_t>> r, const CommandArgs& a) {
    if (!r) return CommandReply::failure(r.error());
    if (a.binary_bytes()) return CommandReply::success(OrderedJson::binary(std::move(r.value())));
    OrderedJson out = OrderedJson::array();
    out.get_ref<OrderedJson::array_t&>().reserve(r.value().size());
    for (uint8_t b : r.value()) out.push_back(b);
    return CommandReply::success(std::move(out));
}
inline CommandReply reply_from(const Status& s) {
    if (!s) return CommandReply::failure(s.error());
    return CommandReply::success(nullptr);
}

}  // namespace tobrisk
