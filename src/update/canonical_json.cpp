/*
 * Serialises a parsed JSON value to one fixed text, so that equal values give equal bytes whatever
 * the layout or member order they were read from. append_canonical walks the value and appends to
 * a single output string; for objects it hands over to append_object, which sorts the members and
 * calls back for each value. Floating-point numbers go through append_double, names and strings
 * through append_json_quoted. Signatures are checked over these bytes, so changing even the form
 * of one number makes signatures over the former text fail.
 */
#include "update/canonical_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "common/json_text.h"

namespace tobrisk {
namespace {

// Shortest round-trip digits d (no leading or trailing zeros) and k with |value| = d * 10^k,
// laid out by the position m = n + k of the decimal point.
void append_double(std::string& out, double value) {
    if (value == 0.0 || !std::isfinite(value)) {
        // Zero, negative zero included, is 0.0; JSON has no infinities or NaN to meet here.
        out += "0.0";
        return;
    }
    // Without a precision argument to_chars gives the shortest digits that read back to the same
    // double. That is at most 17 digits with a point and an exponent, so 64 bytes are enough and
    // ec is not looked at.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(end - buf));  // "d.ddde+XX"
    const size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits.push_back(c);
    }
    // from_chars does not accept a leading plus sign, so it is stepped over; a minus sign is left
    // for it to read.
    int exponent = 0;
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());
    // For 12.34 the digits are 1234 and the exponent is 1, so n = 4, m = 2 and k = -2: the point
    // falls after the second digit.
    const int m = exponent + 1;  // the value is 0.digits * 10^m
    const int k = m - n;

    if (value < 0) out.push_back('-');
    // Plain notation ends at 16 digits before the point: 1e15 has m = 16 and is written out with
    // ".0", while 1e16 has m = 17 and takes the exponent form.
    if (k >= 0 && m <= 16) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (m > 0 && m <= 16) {
        out += digits.substr(0, static_cast<size_t>(m));
        out.push_back('.');
        out += digits.substr(static_cast<size_t>(m));
    } else if (m > -5 && m <= 0) {
        // 0.00001 has m = -4, so four zeros go before its digit. One power of ten lower, m = -5
        // gives 1e-6.
        out += "0.";
        out.append(static_cast<size_t>(-m), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        // The exponent has no plus sign and no padding, as in 1e16 and 1.5e-7.
        out += std::to_string(m - 1);
    }
}

void append_canonical(std::string& out, const nlohmann::json& v);

void append_object(std::string& out, const nlohmann::json& v) {
    // Pointers spare copying the names; they hold because v is not changed while they are in use.
    std::vector<const std::string*> names;
    names.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) names.push_back(&it.key());
    // Byte order with unsigned bytes: std::string compares through char_traits<char>, which
    // compares as unsigned char.
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    out.push_back('{');
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out.push_back(',');
        append_json_quoted(out, *names[i]);
        out.push_back(':');
        append_canonical(out, v.at(*names[i]));
    }
    out.push_back('}');
}

void append_canonical(std::string& out, const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: out += "null"; break;
        case nlohmann::json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        // The type set by the parser decides the form: 10 stays 10, but 1e2 is a float and becomes
        // 100.0. Integers too large for 64 bits are also parsed as floats.
        case nlohmann::json::value_t::number_integer: out += std::to_string(v.get<int64_t>()); break;
        case nlohmann::json::value_t::number_unsigned: out += std::to_string(v.get<uint64_t>()); break;
        case nlohmann::json::value_t::number_float: append_double(out, v.get<double>()); break;
        case nlohmann::json::value_t::string: append_json_quoted(out, v.get_ref<const std::string&>()); break;
        case nlohmann::json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out.push_back(',');
                first = false;
                append_canonical(out, item);
            }
            out.push_back(']');
            break;
        }
        case nlohmann::json::value_t::object: append_object(out, v); break;
        default: out += "null"; break;  // binary values never come from a parsed text
    }
}

}  // namespace

std::string canonical_json(const nlohmann::json& value) {
    std::string out;
    append_canonical(out, value);
    return out;
}

std::string json_quote(std::string_view text) {
    std::string out;
    append_json_quoted(out, text);
    return out;
}

}  // namespace tobrisk
