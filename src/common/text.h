// Small text helpers shared by the native records.
#pragma once

#include <string>
#include <string_view>

namespace tobrisk {

/// Removes characters with the Unicode White_Space property from both ends of UTF-8 text.
std::string trim_white_space(std::string_view text);

}  // namespace tobrisk
