/*
 * Parses JSON under stricter rules than nlohmann::json applies by itself, and measures nesting.
 * parse_strict_json checks the raw bytes first, then follows the parser's events to find repeated
 * keys; a caller learns that the text was refused, not why. It sets no depth limit, so
 * nested_deeper_than is a separate call.
 */
#include "common/strict_json.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/utf8.h"

namespace tobrisk {

bool nested_deeper_than(const nlohmann::json& value, std::size_t limit) {
    // The explicit stack replaces recursion. Each entry points into `value` and carries the number
    // of containers around it.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> pending{{&value, 0}};
    while (!pending.empty()) {
        auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        // With limit 1, "[[]]" passes at the outer array (0 + 1) and is caught at the inner one (1
        // + 1 > 1).
        if (depth + 1 > limit) return true;
        for (const auto& child : *v) {
            if (child.is_structured()) pending.emplace_back(&child, depth + 1);
        }
    }
    return false;
}

std::optional<nlohmann::json> parse_strict_json(std::string_view text) {
    using json = nlohmann::json;
    if (!is_valid_utf8(text)) return std::nullopt;
    if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;  // the library would skip a BOM
    // The library keeps the last of two equal keys; these files must not have any.
    std::vector<std::set<std::string>> keys_per_object;
    bool duplicate = false;
    json::parser_callback_t cb = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            // Each open object has its own set, so {"a":{"a":1}} is accepted while {"a":1,"a":2}
            // is not.
            case json::parse_event_t::object_start: keys_per_object.emplace_back(); break;
            case json::parse_event_t::object_end:
                if (!keys_per_object.empty()) keys_per_object.pop_back();
                break;
            case json::parse_event_t::key:
                if (!keys_per_object.empty() && !keys_per_object.back().insert(parsed.get<std::string>()).second) {
                    duplicate = true;
                }
                break;
            default: break;
        }
        // Returning false would drop the element from the result, so a duplicate is only flagged
        // and judged after the parse.
        return true;
    };
    json value = json::parse(text.begin(), text.end(), cb, /*allow_exceptions=*/false,
                             /*ignore_comments=*/false);
    // With exceptions off, a syntax error shows only as a discarded value.
    if (value.is_discarded() || duplicate) return std::nullopt;
    return value;
}

}  // namespace tobrisk
