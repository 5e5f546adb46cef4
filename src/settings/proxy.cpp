/*
 * Reads the proxy record from JSON with strict types, writes it back, and turns it into a usable
 * address or a message for the user. Reading checks types and the port's range only; scheme, host
 * and a missing port are judged when build_proxy_url runs. The description goes through that same
 * validation, so it cannot disagree with the address actually built.
 */
#include "settings/proxy.h"

#include "common/command.h"
#include "settings/paths.h"

namespace tobrisk {
namespace {

std::string strip_brackets(std::string_view host) {
    while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
    while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
    return std::string(host);
}

// A colon inside the host would be confused with the one before the port, so "::1" with port 1080
// is written "[::1]:1080".
std::string bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

Result<bool> read_bool(const nlohmann::json& v) {
    if (!v.is_boolean()) return make_error(CommandArgs::type_mismatch(v, "a boolean"));
    return v.get<bool>();
}

Result<std::string> read_string(const nlohmann::json& v) {
    if (!v.is_string()) return make_error(CommandArgs::type_mismatch(v, "a string"));
    return v.get<std::string>();
}

Result<uint16_t> read_port(const nlohmann::json& v) {
    // The unsigned test must come first: is_number_integer is also true for unsigned values, and
    // reading a huge one as int64_t would wrap. The range is checked before narrowing, so 65536 is
    // refused instead of becoming 0.
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() <= 65535) return static_cast<uint16_t>(v.get<uint64_t>());
        return make_error("invalid value: integer `" + v.dump() + "`, expected u16");
    }
    if (v.is_number_integer()) {
        if (v.get<int64_t>() >= 0 && v.get<int64_t>() <= 65535) return static_cast<uint16_t>(v.get<int64_t>());
        return make_error("invalid value: integer `" + v.dump() + "`, expected u16");
    }
    return make_error(CommandArgs::type_mismatch(v, "u16"));
}

}  // namespace

ProxySettings default_proxy_settings() { return ProxySettings{}; }

Result<ProxySettings> read_proxy_settings(const nlohmann::json& value) {
    if (!value.is_object()) return make_error(CommandArgs::type_mismatch(value, "struct ProxySettings"));
    // Starts from the defaults, so a member absent from the object keeps its default value.
    ProxySettings p;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "enabled") {
            auto r = read_bool(v);
            // The first member of a wrong type ends the read, and no partly filled record is
            // returned.
            if (!r) return r.error();
            p.enabled = *r;
        } else if (key == "port") {
            auto r = read_port(v);
            if (!r) return r.error();
            p.port = *r;
        } else if (key == "scheme" || key == "host" || key == "username" || key == "password") {
            auto r = read_string(v);
            if (!r) return r.error();
            std::string& field = key == "scheme" ? p.scheme : key == "host" ? p.host
                                 : key == "username" ? p.username : p.password;
            field = std::move(r).value();
        }
    }
    return p;
}

nlohmann::json proxy_settings_to_json(const ProxySettings& proxy) {
    return nlohmann::json{{"enabled", proxy.enabled}, {"host", proxy.host},
                          {"password", proxy.password}, {"port", proxy.port},
                          {"scheme", proxy.scheme}, {"username", proxy.username}};
}

std::string percent_encode_credential(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The byte must be unsigned: as a negative char it would shift to a negative index into the
    // hex table. Byte 0xC3 gives digits 12 and 3, so "%C3".
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

ProxyUrlResult build_proxy_url(const ProxySettings& proxy) {
    // Tested before anything else, so a disabled record may hold an unfinished host or scheme
    // without raising a message.
    if (!proxy.enabled) return NoProxy{};
    std::string scheme = ascii_lower(trim_white_space(proxy.scheme));
    if (scheme.empty()) scheme = "http";
    if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h") {
        return ProxyMessage{"Unsupported proxy type: " + scheme};
    }
    // Brackets come off first, so "[::1]" and "::1" give the same host and a host of brackets
    // alone counts as empty.
    std::string host = strip_brackets(trim_white_space(proxy.host));
    if (host.empty()) return ProxyMessage{"Proxy host is required"};
    if (host.find_first_of("/?#@ ") != std::string::npos) {
        return ProxyMessage{"Enter a host name or IP, without http://"};
    }
    if (proxy.port == 0) return ProxyMessage{"Proxy port is required"};

    ProxyAddress a;
    a.scheme = scheme;
    a.host = host;
    a.port = proxy.port;
    a.url = scheme + "://";
    std::string user(trim_white_space(proxy.username));
    // Without a user name the password is left out altogether. The password is not trimmed, since
    // its spaces may belong to it.
    if (!user.empty()) {
        a.username = user;
        a.password = proxy.password;
        // The fields above keep the plain text and only the URL is encoded: user "a b" with an
        // empty password gives "a%20b:@".
        a.url += percent_encode_credential(user) + ":" + percent_encode_credential(proxy.password) + "@";
    }
    a.url += bracketed(host) + ":" + std::to_string(proxy.port);
    return a;
}

std::string describe_proxy(const ProxySettings& proxy) {
    ProxyUrlResult r = build_proxy_url(proxy);
    if (auto* m = std::get_if<ProxyMessage>(&r)) return "invalid (" + m->text + ")";
    if (std::holds_alternative<NoProxy>(r)) return "off";
    const auto& a = std::get<ProxyAddress>(r);
    // Assembled from the separate parts, because the URL would carry the user name and password
    // into the text.
    return a.scheme + "://" + bracketed(a.host) + ":" + std::to_string(a.port);
}

}  // namespace tobrisk
