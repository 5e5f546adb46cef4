/*
 * Checks that valid UTF-8 passes both functions untouched and that each malformed input is
 * rejected by the check and repaired by the conversion.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

TEST(Utf8, ValidTextPassesUnchanged) {
    for (std::string s : {"", "plain", "材料", "\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(is_valid_utf8(s)) << s;
        EXPECT_EQ(utf8_lossy(s), s);
    }
}

TEST(Utf8, InvalidSequencesBecomeOneReplacementEach) {
    // E6 9D begins a valid character, so it yields one replacement; ED cannot precede A0, so there
    // each byte counts alone.
    struct Case { std::string in, out; } cases[] = {
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xC3", "\xEF\xBF\xBD"},                  // truncated two-byte sequence
        {"\xE6\x9D", "\xEF\xBF\xBD"},              // truncated three-byte sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(is_valid_utf8(c.in));
        EXPECT_EQ(utf8_lossy(c.in), c.out);
    }
}

}  // namespace
}  // namespace tobrisk
