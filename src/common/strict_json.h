// Strict reading of the program's own JSON files: one value, white space around it only, no
// byte-order mark, valid UTF-8, and no key twice in one object.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tobrisk {

/// Whether `value` holds arrays or objects nested more than `limit` levels deep (a scalar is
/// level 0, `{}` level 1). Walks without recursion, so any depth is safe to ask about; copying
/// or writing a value recurses, so values from outside are asked before either.
bool nested_deeper_than(const nlohmann::json& value, std::size_t limit);

/// The value, or nothing when the text breaks any of the rules above.
std::optional<nlohmann::json> parse_strict_json(std::string_view text);

}  // namespace tobrisk
