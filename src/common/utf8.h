// UTF-8 checks and the lossy conversion (invalid sequences become U+FFFD).
#pragma once

#include <string>
#include <string_view>

namespace tobrisk {

bool is_valid_utf8(std::string_view bytes);
/// Replaces each maximal invalid subsequence with U+FFFD, as WHATWG decoders do.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tobrisk
