// Unicode rules the file commands apply to names and paths typed by the user.
#pragma once

#include <string>
#include <string_view>

namespace tobrisk {

/// Removes characters with the Unicode White_Space property from both ends. Bytes that are not
/// valid UTF-8 count as text, so trimming stops at them.
std::string trim_white_space(std::string_view text);

/// Removes from both ends what the page's String.prototype.trim removes: characters of the
/// Space_Separator category, tab, vertical tab, form feed, the byte-order mark U+FEFF and the
/// line terminators LF, CR, U+2028 and U+2029. (Unicode White_Space less U+0085, plus U+FEFF.)
/// For texts that the page trims too, so both sides of the bridge read them alike.
std::string trim_page_white_space(std::string_view text);

/// Removes every character with the Unicode White_Space property, wherever it is.
std::string remove_white_space(std::string_view text);

/// Maps a file name to one that cannot leave its folder: letters and digits of any script
/// (Alphabetic, or a decimal, letter or other number) and "-", "." and "_" stay; every other
/// character, and every invalid UTF-8 sequence, becomes one "_".
std::string sanitize_file_name(std::string_view name);

/// ASCII-only lower-case form; enough for testing a name against an ASCII extension.
std::string ascii_lower(std::string_view text);

}  // namespace tobrisk
