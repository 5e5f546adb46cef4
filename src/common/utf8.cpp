/*
 * Validates UTF-8 and repairs text that breaks it. Both public functions walk the text with
 * valid_sequence: is_valid_utf8 stops at the first failure, while utf8_lossy writes one U+FFFD for
 * it and continues after the bad bytes.
 */
#include "common/utf8.h"

#include <cstdint>

namespace tobrisk {
namespace {

// Length of the valid sequence at `i`, or 0 with `bad` set to the bytes to replace.
size_t valid_sequence(std::string_view s, size_t i, size_t& bad) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) return 1;
    size_t need;
    // These bounds apply to the next byte. Some lead bytes narrow them to shut out overlong forms
    // (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) need = 1;
    else if (b0 == 0xE0) { need = 2; lo = 0xA0; }
    else if (b0 >= 0xE1 && b0 <= 0xEC) need = 2;
    else if (b0 == 0xED) { need = 2; hi = 0x9F; }
    else if (b0 >= 0xEE && b0 <= 0xEF) need = 2;
    else if (b0 == 0xF0) { need = 3; lo = 0x90; }
    else if (b0 >= 0xF1 && b0 <= 0xF3) need = 3;
    else if (b0 == 0xF4) { need = 3; hi = 0x8F; }
    else { bad = 1; return 0; }
    for (size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) { bad = k; return 0; }
        const auto b = static_cast<uint8_t>(s[i + k]);
        // `bad` covers the bytes accepted so far but not the offending one: E2 82 41 gives 2, and
        // 41 is then read afresh as "A". It is at least 1, so utf8_lossy always advances.
        if (b < lo || b > hi) { bad = k; return 0; }
        // Only the second byte has a narrowed range; later ones take any continuation byte.
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t bad = 0;
        size_t n = valid_sequence(s, i, bad);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t bad = 0;
        size_t n = valid_sequence(s, i, bad);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            i += bad;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace tobrisk
