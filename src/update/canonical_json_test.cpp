#include "update/canonical_json.h"

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

using nlohmann::json;

TEST(CanonicalJson, WritesParsedValuesInTheSignedForm) {
    struct Case { const char* manifest; const char* canonical; };
    const Case cases[] = {
        // Members sorted by their bytes at every level; arrays keep their order.
        {R"({"b": 1, "a": 2, "B": 3})", R"({"B":3,"a":2,"b":1})"},
        {R"({"aa": 1, "a": 2})", R"({"a":2,"aa":1})"},
        {R"({"é": 1, "z": 2, "~": 3})", R"({"z":2,"~":3,"é":1})"},
        {R"({"x": {"d": [3, {"b": null, "a": true}], "c": false}})", R"({"x":{"c":false,"d":[3,{"a":true,"b":null}]}})"},
        // The last of two equal names counts.
        {R"({"v": 1, "v": 2})", R"({"v":2})"},
        // Numbers: integers as digits, every other number in the shortest round-trip form.
        {"[1e2, 1.0, 10, 0.1, 1e16, -7, 0, 18446744073709551615, -9223372036854775808]",
         "[100.0,1.0,10,0.1,1e16,-7,0,18446744073709551615,-9223372036854775808]"},
        {"[123456789012345678901234567890, 12.34, 0.001234, 0.00001, 1e-7, 1.5e-7, -2.5, 0.0, 1e15]",
         "[1.2345678901234568e29,12.34,0.001234,0.00001,1e-7,1.5e-7,-2.5,0.0,1000000000000000.0]"},
        {"[1234567890123456.7, 12345678901234567.0, 0.000012, 5e-324]",
         "[1234567890123456.8,1.2345678901234568e16,0.000012,5e-324]"},
        // Strings are written from their decoded characters.
        {R"(["\u00e9", "a\/b", "\u007f", "q\"b\\s"])", "[\"\xC3\xA9\",\"a/b\",\"\x7F\",\"q\\\"b\\\\s\"]"},
        {R"(["\b\t\n\f\r", "\u0000\u001f", "\u2028"])", "[\"\\b\\t\\n\\f\\r\",\"\\u0000\\u001f\",\"\xE2\x80\xA8\"]"},
        {"  { \"k\" :\n [ ] , \"e\" : { } }  ", R"({"e":{},"k":[]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(canonical_json(json::parse(c.manifest)), c.canonical) << c.manifest;
    }
}

TEST(CanonicalJson, QuotesTextWithTheFewEscapesOnly) {
    EXPECT_EQ(json_quote(""), "\"\"");
    EXPECT_EQ(json_quote("a/b \x7F \xE4\xB8\xAD"), "\"a/b \x7F \xE4\xB8\xAD\"");
    EXPECT_EQ(json_quote(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
}

}  // namespace
}  // namespace tobrisk
