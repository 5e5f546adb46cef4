// The canonical text of a JSON value over which release manifests are signed: no white space,
// object members sorted by the bytes of their names, numbers in one fixed form.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tobrisk {

/// The canonical text of `value`. Integers as decimal digits; other numbers as the shortest
/// decimal that reads back to the same double, with ".0" or an exponent as the signer writes it.
std::string canonical_json(const nlohmann::json& value);

/// `text` as a quoted JSON string: only the quotation mark, the backslash and U+0000..U+001F
/// are escaped; everything else, non-ASCII included, is written as it is.
std::string json_quote(std::string_view text);

}  // namespace tobrisk
