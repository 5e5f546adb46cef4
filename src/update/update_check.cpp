/*
 * Fetches the release manifest, checks its signature and reports how the running version compares
 * with it. check_latest_release loads the settings, builds the client, sends one GET and sorts out
 * transport and status failures; a 2xx body goes to read_release_manifest, which verifies before
 * it uses a member. Failures come back as a ServiceError in the same variant as the result. The
 * options come from the caller or from a process-wide slot that overrides the built-in address and
 * key.
 */
#include "update/update_check.h"

#include "common/strict_json.h"
#include "common/unicode_text.h"
#include "settings/settings.h"
#include "update/manifest_signature.h"
#include "update/release_version.h"

#ifndef TOBRISK_UPDATE_HOST
// Host name alone: default_update_check_options puts the scheme in front and the path behind it.
#define TOBRISK_UPDATE_HOST "releases.fenwold.com"
#endif

namespace tobrisk {
namespace {

using nlohmann::json;
using Outcome = std::variant<UpdateCheckResult, ServiceError>;

ServiceError failure(const char* code, std::string message) { return ServiceError{code, std::move(message)}; }

// A member counts only with the type the manifest defines; anything else is absent.
std::optional<std::string> text_member(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A plain non-negative integer of 64 bits; a parsed fraction or exponent form is a float.
std::optional<uint64_t> size_member(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<uint64_t>();
    // Covers values stored as signed integers. is_number_integer is also true for unsigned ones,
    // but those have returned above; a negative number falls through to absent.
    if (it->is_number_integer() && it->get<int64_t>() >= 0) return static_cast<uint64_t>(it->get<int64_t>());
    return std::nullopt;
}

// An absent value becomes null instead of dropping the key, so readers of the answer find the same
// set of keys whatever the manifest held.
json optional_json(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

// The static is built on the first call, so the slot is usable whatever the order in which other
// globals are initialised.
std::optional<UpdateCheckOptions>& installed_options() {
    static std::optional<UpdateCheckOptions> options;
    return options;
}

}  // namespace

void set_update_check_options(std::optional<UpdateCheckOptions> options) { installed_options() = std::move(options); }

UpdateCheckOptions default_update_check_options() {
    // Installed options are taken whole; nothing is merged with the built-in address or key.
    if (installed_options()) return *installed_options();
    UpdateCheckOptions options;
    options.manifest_url = std::string("https://") + TOBRISK_UPDATE_HOST + "/tobrisk/latest.json";
    options.public_key = kManifestPublicKey;
    return options;
}

ServiceError network_update_error(const std::string& cause) {
    return failure("NETWORK_ERROR", "无法获取Fenwold版本信息：" + cause);
}

std::string manifest_request_url(const std::string& manifest_url, int64_t unix_ms) {
    // An address that already has a query gets "&": "latest.json?x=1" with 5 becomes
    // "latest.json?x=1&t=5".
    const char* joiner = manifest_url.find('?') != std::string::npos ? "&" : "?";
    return manifest_url + joiner + "t=" + std::to_string(unix_ms);
}

int64_t unix_ms_since_epoch(std::chrono::system_clock::time_point now) {
    const auto since = now.time_since_epoch();
    if (since.count() < 0) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

Outcome read_release_manifest(const std::string& body, const std::string& current_version,
                              const std::string& channel, const std::string& public_key) {
    // With exceptions off, malformed or empty text gives a discarded value, which the next check
    // turns into an error record.
    json manifest = json::parse(body, nullptr, /*allow_exceptions=*/false);
    // A real manifest nests three levels; copying or writing a deeper one would overflow the stack.
    if (manifest.is_discarded() || nested_deeper_than(manifest, kMaxManifestDepth)) {
        return failure("INVALID_RESPONSE", "版本信息无法识别，请稍后重试。");
    }
    if (!manifest.is_object()) return failure("INVALID_RESPONSE", "版本信息格式不正确，应为 JSON 对象。");

    // Every member but the signature is signed, whatever its name or type.
    json payload = manifest;
    // The signature cannot cover itself, so it must leave the copy before verification; the
    // original keeps it for the lookup below.
    payload.erase("signature");
    const auto signature = text_member(manifest, "signature");
    // A missing signature, one that is not a string and one made of blanks all end up empty here
    // and share one error.
    const std::string trimmed = signature ? trim_white_space(*signature) : std::string();
    if (trimmed.empty()) {
        return failure("SIGNATURE_INVALID", "版本信息没有签名，已拒绝。请从Fenwold官网下载官方安装包。");
    }
    // Must stay ahead of the reads below: until it succeeds, nothing in the manifest may reach the
    // result, not even a complaint about the version.
    if (auto verified = verify_response_signature(public_key, payload, trimmed); !verified) {
        return failure("SIGNATURE_INVALID", verified.error().message + "。版本信息可能被篡改，已拒绝。");
    }

    const auto version = text_member(manifest, "version");
    if (!version) return failure("INVALID_RESPONSE", "版本信息缺少 version 字段。");

    UpdateCheckResult r;
    r.current_version = current_version;
    r.latest_version = *version;
    r.min_supported_version = text_member(manifest, "minSupportedVersion");
    // The channel named in the signed manifest wins; the requested one is just the fallback.
    r.channel = text_member(manifest, "channel").value_or(channel);
    r.notes = text_member(manifest, "notes").value_or("");
    r.published_at = text_member(manifest, "publishedAt");
    // If download is missing or not an object, its four fields stay unset and the check still
    // succeeds.
    if (auto download = manifest.find("download"); download != manifest.end() && download->is_object()) {
        r.download_url = text_member(*download, "url");
        r.filename = text_member(*download, "filename");
        r.sha256 = text_member(*download, "sha256");
        r.size = size_member(*download, "size");
    }
    r.update_available = is_newer_version(r.latest_version, current_version);
    // Judged apart from update_available. With current 1.1.0, version 1.0.0 and minimum 2.0.0, no
    // update is available yet an upgrade is required.
    r.upgrade_required = r.min_supported_version && is_newer_version(*r.min_supported_version, current_version);
    return r;
}

Outcome check_latest_release(const Platform& platform, const std::string& current_version,
                             const std::optional<std::string>& channel, const UpdateCheckOptions& options) {
    // Absent and blank channels both mean "stable". The name is not sent to the server; it goes to
    // read_release_manifest as the fallback.
    std::string requested = channel ? trim_white_space(*channel) : std::string();
    if (requested.empty()) requested = "stable";

    // Read afresh each time, so a proxy changed on the Settings page applies to the next check.
    const AppSettings settings = load_settings(platform);
    auto client = build_http_client(options.time_limit, settings.proxy, options.http);
    // Unusable proxy settings end the check here, before a request is sent.
    if (!client) return network_update_error(client.error().message);

    HttpGetRequest request;
    request.headers = {"Cache-Control: no-cache"};
    request.max_body_bytes = kMaxManifestBytes;
    request.body_only_on_success = true;
    const std::string url =
        manifest_request_url(options.manifest_url, unix_ms_since_epoch(std::chrono::system_clock::now()));
    auto response = client->get(url, request);
    if (!response) return network_update_error(response.error().message);
    // Singled out before the range test below, which would report it as a network error.
    if (response->status == 404) return failure("RELEASE_NOT_FOUND", "暂无可用的更新版本。");
    // Redirect-class answers that arrive here, such as 304, are failures too, since they bring no
    // manifest to read.
    if (response->status < 200 || response->status > 299) {
        return network_update_error("HTTP " + std::to_string(response->status));
    }
    return read_release_manifest(response->body, current_version, requested, options.public_key);
}

// ordered_json keeps insertion order, so the sequence of these assignments is the key order of the
// written text.
nlohmann::ordered_json update_check_result_to_json(const UpdateCheckResult& r) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["currentVersion"] = r.current_version;
    j["latestVersion"] = r.latest_version;
    j["updateAvailable"] = r.update_available;
    j["upgradeRequired"] = r.upgrade_required;
    j["channel"] = r.channel;
    j["notes"] = r.notes;
    j["publishedAt"] = optional_json(r.published_at);
    j["downloadUrl"] = optional_json(r.download_url);
    j["filename"] = optional_json(r.filename);
    j["sha256"] = optional_json(r.sha256);
    j["size"] = r.size ? json(*r.size) : json(nullptr);
    j["minSupportedVersion"] = optional_json(r.min_supported_version);
    return j;
}

nlohmann::ordered_json service_error_to_json(const ServiceError& e) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["code"] = e.code;
    j["message"] = e.message;
    return j;
}

}  // namespace tobrisk
