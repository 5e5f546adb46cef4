#include "common/unicode_text.h"

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"\u3000\u00A0 a b \u2029\u0085", "a b"},
        {"\u200Bx", "\u200Bx"},  // a zero-width space is not white space
        {" \xFF ", "\xFF"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim_white_space(in), out) << in;
}

TEST(TrimPageWhiteSpace, RemovesWhatTheScriptTrimRemoves) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\u00A0BOTTOM", "BOTTOM"},
        {"\u30002.0.0\u3000", "2.0.0"},
        {"\t\v\f\r\n x", "x"},
        {"\u1680\u2000\u200A\u202F\u205Fx\u2028\u2029", "x"},
        {"\uFEFFx\uFEFF", "x"},          // the byte-order mark: trimmed by the page, not White_Space
        {"\u0085x\u0085", "\u0085x\u0085"},  // NEL: White_Space, but the page keeps it
        {"\u180Ex", "\u180Ex"},          // no longer a space separator
        {"\u200Bx", "\u200Bx"},
        {"\x1Cx", "\x1Cx"},
        {" \xFF ", "\xFF"},
        {"\u3000", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(trim_page_white_space(in), out) << in;
}

TEST(SanitizeFileName, KeepsLettersAndDigitsOfEveryScript) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"model-1_v2.xml", "model-1_v2.xml"},
        {"my model (rev B).xml", "my_model__rev_B_.xml"},
        {"Crème 模型 ٣ Ⅻ x²", "Crème_模型_٣_Ⅻ_x²"},  // Arabic-Indic digit, Roman numeral, superscript
        {"हिन्दी", "हिन_दी"},  // vowel signs are Alphabetic, the virama is not
        {"a/b\\c:d", "a_b_c_d"},
        {"😀", "_"},
        {"a\xFF" "b", "a_b"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_file_name(in), out) << in;
}

}  // namespace
}  // namespace tobrisk
