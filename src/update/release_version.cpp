/*
 * Turns version texts into three numbers plus a pre-release text and ranks two such texts.
 * is_newer_version parses both sides, compares the numbers from major to patch, and looks at the
 * pre-releases only when the numbers tie. Two non-empty pre-releases are split at dots and
 * compared pairwise until one pair differs or a side runs out.
 */
#include "update/release_version.h"

#include <optional>
#include <vector>

#include "common/unicode_text.h"

namespace tobrisk {
namespace {

// An optional single "+", then one or more ASCII digits and nothing else, within 64 bits.
std::optional<uint64_t> unsigned_decimal(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, because unsigned overflow would wrap silently. For
        // 1844674407370955161 followed by 5 the limit is 1844674407370955161 and the digit fits;
        // followed by 6 the limit drops by one and the text is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Gives at least one piece, and empty pieces are kept: "alpha..1" becomes "alpha", "" and "1". The
// pieces are views, so the text behind s must outlive them.
std::vector<std::string_view> split(std::string_view s, char at) {
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t cut = s.find(at);
        parts.push_back(s.substr(0, cut));
        if (cut == std::string_view::npos) return parts;
        s.remove_prefix(cut + 1);
    }
}

// -1, 0 or 1 as identifier a ranks below, equal to or above identifier b.
int compare_identifiers(std::string_view a, std::string_view b) {
    const auto na = unsigned_decimal(a);
    const auto nb = unsigned_decimal(b);
    if (na && nb) return *na < *nb ? -1 : *na > *nb ? 1 : 0;
    if (na) return -1;  // numeric identifiers rank below text
    if (nb) return 1;
    const int c = a.compare(b);  // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

ReleaseVersion parse_release_version(std::string_view text) {
    // The page trims the same characters off a version it shows.
    const std::string whole = trim_page_white_space(text);
    std::string_view rest = whole;
    while (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
    // Cut before looking for the dash, otherwise "1.0.0+a-b" would gain the pre-release "b".
    rest = rest.substr(0, rest.find('+'));
    ReleaseVersion v;
    std::string_view core = rest;
    if (const size_t dash = rest.find('-'); dash != std::string_view::npos) {
        core = rest.substr(0, dash);
        v.prerelease = std::string(rest.substr(dash + 1));
    }
    const std::vector<std::string_view> pieces = split(core, '.');
    uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
    // Missing pieces keep their 0, so "1.2" reads as 1.2.0, and pieces after the third are
    // ignored.
    for (size_t i = 0; i < 3 && i < pieces.size(); ++i) {
        *fields[i] = unsigned_decimal(trim_page_white_space(pieces[i])).value_or(0);
    }
    return v;
}

bool is_newer_version(std::string_view a_text, std::string_view b_text) {
    const ReleaseVersion a = parse_release_version(a_text);
    const ReleaseVersion b = parse_release_version(b_text);
    if (a.major != b.major) return a.major > b.major;
    if (a.minor != b.minor) return a.minor > b.minor;
    if (a.patch != b.patch) return a.patch > b.patch;
    // With equal numbers a release outranks a pre-release, and two releases tie, which is not
    // newer.
    if (a.prerelease.empty() || b.prerelease.empty()) return a.prerelease.empty() && !b.prerelease.empty();
    const std::vector<std::string_view> ai = split(a.prerelease, '.');
    const std::vector<std::string_view> bi = split(b.prerelease, '.');
    for (size_t i = 0;; ++i) {
        // Checked before b's end, so two lists that run out together count as equal; a list that
        // merely continues the other ranks higher.
        if (i >= ai.size()) return false;
        if (i >= bi.size()) return true;
        if (int c = compare_identifiers(ai[i], bi[i]); c != 0) return c > 0;
    }
}

}  // namespace tobrisk
