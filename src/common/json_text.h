// Writing JSON strings by hand, for the files and texts whose exact bytes matter.
#pragma once

#include <string>
#include <string_view>

namespace tobrisk {

/// Appends `text` as a quoted JSON string: the quotation mark, the backslash and U+0000..U+001F
/// are escaped (the short forms where JSON has one, else \u00xx); everything else, non-ASCII
/// included, is written as it is.
void append_json_quoted(std::string& out, std::string_view text);

}  // namespace tobrisk
