#include "common/strict_json.h"

#include <set>
#include <string>
#include <vector>

#include "common/utf8.h"

namespace tobrisk {

std::optional<nlohmann::json> parse_strict_json(std::string_view text) {
    // The JSON reader would skip a byte-order mark; these files must not carry one.
    if (text.starts_with("\xEF\xBB\xBF") || !is_valid_utf8(text)) return std::nullopt;
    std::vector<std::set<std::string>> keys_by_depth;
    bool duplicate = false;
    auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::object_start) {
            if (keys_by_depth.size() <= static_cast<size_t>(depth)) keys_by_depth.resize(depth + 1);
            keys_by_depth[depth].clear();
        } else if (event == E::key) {
            // Keys of an object at depth d arrive with depth d + 1.
            auto& seen = keys_by_depth[static_cast<size_t>(depth) - 1];
            if (!seen.insert(parsed.get<std::string>()).second) duplicate = true;
        }
        return true;
    };
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), callback,
                                                 /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (value.is_discarded() || duplicate) return std::nullopt;
    return value;
}

}  // namespace tobrisk
