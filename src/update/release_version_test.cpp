#include "update/release_version.h"

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

TEST(ReleaseVersion, OrdersVersionTextsByReleasePrecedence) {
    struct Case { const char* a; const char* b; bool newer; };
    const Case cases[] = {
        {"1.2.0", "1.1.9", true},
        {"1.1.0", "1.1.0", false},
        {"v1.2.0", "1.1.0", true},
        {"vV1.2.3", "1.2.2", true},
        {"1.2", "1.1.9", true},
        {"2.x.1", "2.0.0", true},
        {"1.2.3.9", "1.2.3", false},
        {"1.1.0", "1.1.0-beta", true},
        {"1.1.0-beta", "1.1.0", false},
        {"1.1.0-", "1.1.0", false},
        {"1.1.0+build.7", "1.1.0", false},
        {"1.1.0-beta+exp", "1.1.0-beta", false},
        {"1.1.0-beta.10", "1.1.0-beta.2", true},
        {"1.1.0-beta.01", "1.1.0-beta.1", false},
        {"1.1.0-rc", "1.1.0-beta", true},
        {"1.1.0-Beta", "1.1.0-beta", false},
        {"1.1.0-alpha", "1.1.0-1", true},
        {"1.1.0-alpha.1", "1.1.0-alpha", true},
        {"1.1.0-alpha", "1.1.0-alpha.1", false},
        {"18446744073709551616.0.0", "1.0.0", false},
        {"18446744073709551615.0.0", "1.0.0", true},
        // Blanks around the core's pieces are ignored; inside a pre-release they are text.
        {" 1 . 2 . 3 ", "1.2.2", true},
        {"1.2.3- b", "1.2.3-a", false},
        // Unicode spaces go as the page's trim() removes them.
        {"\u30002.0.0", "1.9.9", true},
        {"\u00A01.\u20032\uFEFF", "1.1.9", true},
        // A hyphen after the plus sign belongs to the dropped build metadata.
        {"1.0.0+a-b", "1.0.0", false},
        {"1.0.0", "1.0.0+a-b", false},
        {"+1.2.3", "0.0.1", false},  // everything after the first plus sign is dropped
        {"1.-2.0", "1.0.0", false},
        {"", "0.0.0", false},
        {"0.0.1", "", true},
        {"1.0.0-alpha..1", "1.0.0-alpha.", true},
        {"1.0.0-+5", "1.0.0-5", true},  // the pre-release is cut away with the metadata
        {"1.0.0-x.18446744073709551616", "1.0.0-x.9", true},  // too large for a number: text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_newer_version(c.a, c.b), c.newer) << c.a << " against " << c.b;
        EXPECT_FALSE(is_newer_version(c.a, c.a)) << c.a;
    }
}

TEST(ReleaseVersion, ParsesLeniently) {
    EXPECT_EQ(parse_release_version("  V2.10.3-RC.1+sha.5 "), (ReleaseVersion{2, 10, 3, "RC.1"}));
    EXPECT_EQ(parse_release_version("garbage"), (ReleaseVersion{0, 0, 0, ""}));
    EXPECT_EQ(parse_release_version("1.2.3- x y"), (ReleaseVersion{1, 2, 3, " x y"}));
}

}  // namespace
}  // namespace tobrisk
