/*
 * Turns the JSON arguments of a call into typed values, or ends the call with a worded reason. The
 * readers look a key up through find, mostly by way of required, then check the kind before
 * converting. A mismatch goes to reject, whose exception run_command_row turns into a failure
 * reply, so a reader that returns has a usable value.
 */
#include "common/command.h"

#include <limits>

namespace tobrisk {
namespace {

// Scalars are shown with their value, arrays and objects by kind only, which keeps a large
// argument out of the error text.
std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::string: return "string " + v.dump();
        case Json::value_t::number_integer: return "integer `" + v.dump() + "`";
        case Json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

}  // namespace

// A -3 where text is wanted gives "invalid type: integer `-3`, expected a string".
std::string CommandArgs::type_mismatch(const Json& value, std::string_view expected) {
    return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

// Does not return: callers dereference or convert right after their check without a branch of
// their own.
void CommandArgs::reject(std::string_view key, const std::string& reason) const {
    throw ArgumentRejected{"invalid args `" + std::string(key) + "` for command `" + m_call.name +
                           "`: " + reason};
}

// Null means the key is absent, also when the arguments are not an object. A bytes payload is
// rejected here, so even optional arguments fail on it. The pointer leads into the call's JSON and
// is valid only while that lives.
const Json* CommandArgs::find(std::string_view key) const {
    if (m_call.bytes_payload) {
        reject(key, "command " + m_call.name + " expected a value for key " + std::string(key) +
                        " but the IPC call used a bytes payload");
    }
    if (!m_call.args.is_object()) return nullptr;
    auto it = m_call.args.find(key);
    return it == m_call.args.end() ? nullptr : &*it;
}

// A key that is present with null passes; the kind check of the calling reader then decides.
const Json& CommandArgs::required(std::string_view key) const {
    const Json* v = find(key);
    if (!v) reject(key, "command " + m_call.name + " missing required key " + std::string(key));
    return *v;
}

const Json& CommandArgs::object_value(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_object()) reject(key, type_mismatch(v, "a map"));
    return v;
}

std::string CommandArgs::text(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_string()) reject(key, type_mismatch(v, "a string"));
    return v.get<std::string>();
}

// An absent key and an explicit null both give nullopt, but a value of another kind is still
// rejected.
std::optional<std::string> CommandArgs::text_or_null(std::string_view key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) reject(key, type_mismatch(*v, "a string"));
    return v->get<std::string>();
}

int64_t CommandArgs::integer(std::string_view key) const {
    const Json& v = required(key);
    // is_number_integer is true for unsigned values too, so they are excluded here and get the
    // range check below.
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return static_cast<int64_t>(u);
        }
        // 9223372036854775808, one above the int64_t maximum, ends here; 2.0 is a float and falls
        // to the type mismatch instead.
        reject(key, "invalid value: integer `" + v.dump() + "`, expected i64");
    }
    reject(key, type_mismatch(v, "i64"));
}

// An empty array gives an empty vector. The first bad element ends the call: 256 or -1 as an
// invalid value, 1.5 or "7" as an invalid type.
std::vector<uint8_t> CommandArgs::bytes(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_array()) reject(key, type_mismatch(v, "a sequence"));
    std::vector<uint8_t> out;
    out.reserve(v.size());
    for (const Json& b : v) {
        // A parsed 7 is stored unsigned, a 7 built in code signed; both are the byte 7.
        const bool in_range = b.is_number_unsigned() ? b.get<uint64_t>() <= 255
                                                     : b.is_number_integer() && b.get<int64_t>() >= 0 &&
                                                           b.get<int64_t>() <= 255;
        if (in_range) {
            // The get converts from either storage form, and the range check means the narrowing
            // loses nothing.
            out.push_back(static_cast<uint8_t>(b.get<int64_t>()));
        } else if (b.is_number_integer()) {
            reject(key, "invalid value: integer `" + b.dump() + "`, expected u8");
        } else {
            reject(key, type_mismatch(b, "u8"));
        }
    }
    return out;
}

// One element that is not a string rejects the whole list; the message names the key, not the
// position.
std::vector<std::string> CommandArgs::text_list(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_array()) reject(key, type_mismatch(v, "a sequence"));
    std::vector<std::string> out;
    out.reserve(v.size());
    for (const Json& s : v) {
        if (!s.is_string()) reject(key, type_mismatch(s, "a string"));
        out.push_back(s.get<std::string>());
    }
    return out;
}

std::string CommandArgs::reason(std::string_view key) const {
    const Json& v = required(key);
    if (!v.is_string()) reject(key, type_mismatch(v, "a string"));
    // get_ref throws on another kind, so the string check must come first.
    const std::string& s = v.get_ref<const std::string&>();
    // The comparison is case-sensitive: "Saved" is an unknown variant.
    if (s != "opened" && s != "saved") {
        reject(key, "unknown variant `" + s + "`, expected `opened` or `saved`");
    }
    return s;
}

// The reference points into the call's JSON, so it must not outlive the call.
const Json& CommandArgs::any(std::string_view key) const { return required(key); }

}  // namespace tobrisk
