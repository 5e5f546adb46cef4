// The check for a newer release: fetch the signed release manifest, verify it, compare versions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/command.h"
#include "common/result.h"
#include "settings/settings.h"

namespace tobrisk {

class Platform;

/// The coded failure of a check; on the bridge {"code", "message"} in that order.
struct ServiceError {
    std::string code;     // NETWORK_ERROR, RELEASE_NOT_FOUND, INVALID_RESPONSE, SIGNATURE_INVALID
    std::string message;  // for the user, in Chinese

    bool operator==(const ServiceError&) const = default;
};

/// What a successful check answers.
struct UpdateCheckResult {
    std::string current_version;
    std::string latest_version;
    bool update_available = false;
    bool upgrade_required = false;
    std::string channel;
    std::string notes;
    std::optional<std::string> published_at;
    std::optional<std::string> download_url;
    std::optional<std::string> filename;
    std::optional<std::string> sha256;
    std::optional<uint64_t> size;
    std::optional<std::string> min_supported_version;
};

/// Where and how the check fetches; the defaults are the product's. Tests point it at a
/// loopback server with their own key.
struct UpdateCheckOptions {
    std::string manifest_url;
    std::string public_key;
    HttpClientOptions http;
    std::chrono::milliseconds time_limit = kNetworkTimeLimit;
};

/// The release manifest's address on the maker's file host (a build setting) and the built-in
/// key, unless a host installed others with set_update_check_options.
UpdateCheckOptions default_update_check_options();

/// Replaces the command's options for the whole process; nothing goes back to the product's.
/// The end-to-end test host points the check at itself, so no test reaches the network.
void set_update_check_options(std::optional<UpdateCheckOptions> options);

/// The largest manifest body the check reads; a real one is a few kilobytes.
inline constexpr size_t kMaxManifestBytes = 1u << 20;
/// The deepest nesting of arrays and objects a manifest may have.
inline constexpr size_t kMaxManifestDepth = 256;

/// The NETWORK_ERROR record for a cause text.
ServiceError network_update_error(const std::string& cause);

/// `manifest_url` with the cache-busting "t=<unix ms>" appended ("?" or "&").
std::string manifest_request_url(const std::string& manifest_url, int64_t unix_ms);

/// Milliseconds since 1970 of `now`, 0 for a clock set earlier.
int64_t unix_ms_since_epoch(std::chrono::system_clock::time_point now);

/// Reads a manifest body that came with a 2xx status: JSON object, signature, version, the
/// optional members; compares against `current_version`. `channel` is the requested channel.
std::variant<UpdateCheckResult, ServiceError> read_release_manifest(const std::string& body,
                                                                    const std::string& current_version,
                                                                    const std::string& channel,
                                                                    const std::string& public_key);

/// The whole check with the settings' proxy: loads the settings afresh, builds the one HTTP
/// client, GETs the manifest with "Cache-Control: no-cache", and reads the answer.
std::variant<UpdateCheckResult, ServiceError> check_latest_release(
    const Platform& platform, const std::string& current_version, const std::optional<std::string>& channel,
    const UpdateCheckOptions& options = default_update_check_options());

nlohmann::ordered_json update_check_result_to_json(const UpdateCheckResult& result);
nlohmann::ordered_json service_error_to_json(const ServiceError& error);

/// The update family's command rows.
std::vector<CommandRow> update_command_rows();

}  // namespace tobrisk
