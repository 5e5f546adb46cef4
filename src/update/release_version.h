// Ordering of release version texts: Semantic Versioning precedence, read leniently so that no
// text is ever rejected (what does not parse counts as 0 or as text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrisk {

struct ReleaseVersion {
    uint64_t major = 0;
    uint64_t minor = 0;
    uint64_t patch = 0;
    std::string prerelease;  // empty for a release

    bool operator==(const ReleaseVersion&) const = default;
};

/// Blanks around the text and every leading "v"/"V" go, build metadata after "+" is dropped,
/// the part after the first "-" is the pre-release; core pieces that are not plain unsigned
/// 64-bit decimals read as 0. Never fails.
ReleaseVersion parse_release_version(std::string_view text);

/// Whether `a` outranks `b`; equal or lower ranks give false (so any text against itself too).
bool is_newer_version(std::string_view a, std::string_view b);

}  // namespace tobrisk
