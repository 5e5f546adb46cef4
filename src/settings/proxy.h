// The application proxy record, its validation into a proxy address, and its description.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tobrisk {

/// Stored exactly as entered; validation happens each time an address is built.
struct ProxySettings {
    bool enabled = false;
    std::string scheme = "http";
    std::string host;
    uint16_t port = 0;
    std::string username;
    std::string password;  // plain in memory; protected in settings.json

    bool operator==(const ProxySettings&) const = default;
};

ProxySettings default_proxy_settings();

/// Reads the record from a parsed JSON value: an object whose known members have strict types;
/// other members are skipped, missing ones take their defaults. The error is the reader's text.
Result<ProxySettings> read_proxy_settings(const nlohmann::json& value);

/// The six members, keys in ascending order (the settings payload form).
nlohmann::json proxy_settings_to_json(const ProxySettings& proxy);

struct NoProxy {};
struct ProxyAddress {
    std::string url;          // scheme://[user:password@]host:port, credentials percent-encoded
    std::string scheme;       // normalised
    std::string host;         // without brackets
    uint16_t port = 0;
    std::string username;     // trimmed; empty for none
    std::string password;     // as stored; meaningful only with a user name
};
struct ProxyMessage {
    std::string text;
};
using ProxyUrlResult = std::variant<NoProxy, ProxyAddress, ProxyMessage>;

/// Validates an enabled record into its address; a disabled record is no proxy.
ProxyUrlResult build_proxy_url(const ProxySettings& proxy);

/// Percent-encodes every UTF-8 byte but ASCII letters, digits and "-._~".
std::string percent_encode_credential(const std::string& text);

/// "off", "invalid (<message>)" or scheme://host:port; never the credentials.
std::string describe_proxy(const ProxySettings& proxy);

}  // namespace tobrisk
