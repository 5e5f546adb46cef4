/*
 * Applies ICU's character properties to UTF-8 text for trimming, removing blanks and cleaning file
 * names. These functions step through the text with next_code_point, and the two trims share
 * trim_with, differing only in the test they pass. ascii_lower works on bytes without ICU.
 * Positions go through int32_t, as the ICU macro requires, so a text's size must fit in that type.
 */
#include "common/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tobrisk {
namespace {

// The code point at byte `i`, and how many bytes it takes; a negative code point for a byte
// that starts no valid sequence (it then takes one byte).
UChar32 next_code_point(std::string_view text, int32_t& i) {
    UChar32 c = 0;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    // U8_NEXT is a macro that assigns to both i and c. It leaves i after the bytes it consumed,
    // and callers take their step length from that.
    U8_NEXT(s, i, static_cast<int32_t>(text.size()), c);
    return c;
}

bool is_unicode_white_space(UChar32 c) { return u_isUWhiteSpace(c); }

// ECMAScript's WhiteSpace and LineTerminator productions, which trim() removes.
bool is_page_white_space(UChar32 c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0xFEFF: case 0x2028: case 0x2029: return true;
    // The ordinary space and U+00A0 are accepted here by category, whereas U+0085 is a control
    // character and stays.
    default: return u_charType(c) == U_SPACE_SEPARATOR;
    }
}

using SpaceTest = bool (*)(UChar32);

// `length` is set whatever the answer, because callers also use it to step over text.
bool is_white_space_at(std::string_view text, size_t pos, size_t& length, SpaceTest is_space = is_unicode_white_space) {
    int32_t i = static_cast<int32_t>(pos);
    UChar32 c = next_code_point(text, i);
    length = static_cast<size_t>(i) - pos;
    // The sign test comes first so that the negative value for malformed bytes never reaches a
    // property lookup.
    return c >= 0 && is_space(c);
}

std::string trim_with(std::string_view text, SpaceTest is_space) {
    size_t begin = 0;
    size_t length = 0;
    while (begin < text.size() && is_white_space_at(text, begin, length, is_space)) begin += length;
    // Walk forward once, remembering where the last run of non-space ended.
    size_t end = begin;
    // For "x" followed by U+3000, x sets end to 1 and the three-byte blank leaves it there, so the
    // result is "x".
    for (size_t pos = begin; pos < text.size(); pos += length) {
        if (!is_white_space_at(text, pos, length, is_space)) end = pos + length;
    }
    return std::string(text.substr(begin, end - begin));
}

bool keeps_in_file_name(UChar32 c) {
    if (c == '-' || c == '.' || c == '_') return true;
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    // Digits are not Alphabetic, so the number categories are tested as well: "7" is a decimal
    // digit and "²" an other number.
    const int8_t type = u_charType(c);
    return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

std::string trim_white_space(std::string_view text) { return trim_with(text, is_unicode_white_space); }

std::string trim_page_white_space(std::string_view text) { return trim_with(text, is_page_white_space); }

std::string remove_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t length = 0;
    for (size_t pos = 0; pos < text.size(); pos += length) {
        if (!is_white_space_at(text, pos, length)) out.append(text.substr(pos, length));
    }
    return out;
}

std::string sanitize_file_name(std::string_view name) {
    std::string out;
    // No step writes more bytes than it reads, so this capacity is enough.
    out.reserve(name.size());
    int32_t i = 0;
    while (i < static_cast<int32_t>(name.size())) {
        const int32_t start = i;
        const UChar32 c = next_code_point(name, i);
        if (c >= 0 && keeps_in_file_name(c)) {
            out.append(name.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        } else {
            // One mark stands for the whole step: a four-byte emoji becomes a single "_".
            out.push_back('_');
        }
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        // Bytes of multi-byte characters are 0x80 or higher and never fall in this range, so UTF-8
        // text stays intact. The result does not depend on the locale.
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return out;
}

}  // namespace tobrisk
