/*
 * Trims Unicode white space from UTF-8 text in a single forward pass. decode yields a code point
 * and its length, is_white_space judges it, and trim_white_space moves both ends by whole decoded
 * steps.
 */
#include "common/text.h"

#include <cstdint>

namespace tobrisk {
namespace {

bool is_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the code point at `i`; returns its length (1 for a stray byte, which is no blank).
size_t decode(std::string_view s, size_t i, uint32_t& c) {
    auto b = static_cast<uint8_t>(s[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken as one stray byte, which keeps the loop
    // below within bounds.
    if (i + n > s.size()) n = 1;
    if (n == 1) {
        c = b < 0x80 ? b : 0xFFFD;
        return 1;
    }
    // The mask keeps the lead byte's payload: for E3 80 80 it is 0x0F, leaving 3, and the two
    // shifts give 0xC0 and then 0x3000.
    c = b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    return n;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        uint32_t c;
        size_t n = decode(text, begin, c);
        if (!is_white_space(c)) break;
        begin += n;
    }
    size_t end = begin;
    for (size_t i = begin; i < text.size();) {
        uint32_t c;
        size_t n = decode(text, i, c);
        i += n;
        // Only non-blank characters move the end, so inner blanks survive: " a b " sets end to 2,
        // then 4, and yields "a b".
        if (!is_white_space(c)) end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

}  // namespace tobrisk
