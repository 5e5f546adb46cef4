// Strict reading of the program's own JSON files: one value, white space around it only, no
// byte-order mark, valid UTF-8, and no key twice in one object.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tobrisk {

/// The value, or nothing when the text breaks any of the rules above.
std::optional<nlohmann::json> parse_strict_json(std::string_view text);

}  // namespace tobrisk
