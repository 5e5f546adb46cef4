// Where the native tests find the fixture files: the folder TOBRISK_FIXTURES names when it is
// set, else the repository's tests/fixtures (TOBRISK_FIXTURES_DIR, which the build gives every
// test program).
#pragma once

#include <cstdlib>
#include <string>

namespace tobrisk::testing {

/// A path below the fixtures folder ("idf/idf3-sample.emn"); the folder itself when empty.
inline std::string fixture_path(const std::string& relative = "") {
    const char* env = std::getenv("TOBRISK_FIXTURES");
    std::string dir = env && *env ? env : TOBRISK_FIXTURES_DIR;
    return relative.empty() ? dir : dir + "/" + relative;
}

}  // namespace tobrisk::testing
