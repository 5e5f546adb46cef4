/*
 * Checks the proxy rules through tables of records and expected texts. Two helpers keep the rows
 * short: one builds an enabled record, the other folds the three possible results of
 * build_proxy_url into one string. The valid and invalid tables can then compare plain text, and
 * the prefixes show which kind of result came back. The JSON reader's error texts are compared
 * whole, so rewording one breaks a test.
 */
#include "settings/proxy.h"

#include <gtest/gtest.h>

namespace tobrisk {
namespace {

ProxySettings enabled(std::string scheme, std::string host, uint16_t port, std::string user = "",
                      std::string password = "") {
    ProxySettings p;
    p.enabled = true;
    p.scheme = std::move(scheme);
    p.host = std::move(host);
    p.port = port;
    p.username = std::move(user);
    p.password = std::move(password);
    return p;
}

// An address appears as its bare URL, while the other two results carry words that no URL here
// starts with, so a row cannot pass with the wrong kind of result.
std::string outcome(const ProxySettings& p) {
    ProxyUrlResult r = build_proxy_url(p);
    if (std::holds_alternative<NoProxy>(r)) return "no proxy";
    if (auto* m = std::get_if<ProxyMessage>(&r)) return "message: " + m->text;
    return std::get<ProxyAddress>(r).url;
}

TEST(BuildProxyUrl, ValidRecordsGiveTheirAddress) {
    // Scheme, host and port are all invalid here, which shows that a disabled record is not
    // validated at all.
    ProxySettings disabled = enabled("ftp", "", 0);
    disabled.enabled = false;
    struct Case { ProxySettings in; const char* out; };
    // The rows cover trimming and lower-casing of the scheme, the "http" default for an empty one,
    // and brackets added once however many were typed. A blank user name drops the password
    // "secret", and an empty password still leaves its colon after the user. In the last row the
    // two bytes of one accented letter are encoded separately, "-._~" stays plain, and the
    // password keeps its outer spaces as %20.
    const Case cases[] = {
        {disabled, "no proxy"},
        {enabled(" HTTP ", " 127.0.0.1 ", 8080), "http://127.0.0.1:8080"},
        {enabled("", "127.0.0.1", 8080), "http://127.0.0.1:8080"},
        {enabled("https", "proxy.corp", 443), "https://proxy.corp:443"},
        {enabled("Socks5H", "h", 1080), "socks5h://h:1080"},
        {enabled("socks5", "h", 1), "socks5://h:1"},
        {enabled("socks5h", "::1", 1080), "socks5h://[::1]:1080"},
        {enabled("socks5h", "[[::1]]", 1080), "socks5h://[::1]:1080"},
        {enabled("http", "127.0.0.1:3128", 8080), "http://[127.0.0.1:3128]:8080"},
        {enabled("http", "tab\there", 8080), "http://tab\there:8080"},
        {enabled("http", "127.0.0.1", 8080, " a b ", ""), "http://a%20b:@127.0.0.1:8080"},
        {enabled("http", "127.0.0.1", 8080, "  ", "secret"), "http://127.0.0.1:8080"},
        {enabled("http", "h", 1, "u@:%/ x", "p@:%/ x"), "http://u%40%3A%25%2F%20x:p%40%3A%25%2F%20x@h:1"},
        {enabled("http", "h", 1, "\xC3\xA9-._~", " pw "), "http://%C3%A9-._~:%20pw%20@h:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.in), c.out) << c.in.scheme << " " << c.in.host;
}

TEST(BuildProxyUrl, InvalidRecordsGiveTheFirstFailingMessage) {
    struct Case { ProxySettings in; const char* out; };
    // Several rows break more than one rule to fix the order: "ftp" with no host and port 0
    // reports the scheme, a blank host with port 0 reports the host, and "h?x" with port 0 reports
    // the host's characters. The scheme is quoted after trimming and lower-casing, so " FTP " is
    // shown as "ftp".
    const Case cases[] = {
        {enabled("socks4", "h", 1), "message: Unsupported proxy type: socks4"},
        {enabled(" FTP ", "h", 1), "message: Unsupported proxy type: ftp"},
        {enabled("ftp", "", 0), "message: Unsupported proxy type: ftp"},
        {enabled("http", "  ", 0), "message: Proxy host is required"},
        {enabled("http", "[]]", 8080), "message: Proxy host is required"},
        {enabled("http", "http://h", 8080), "message: Enter a host name or IP, without http://"},
        {enabled("http", "h/", 8080), "message: Enter a host name or IP, without http://"},
        {enabled("http", "user@h", 8080), "message: Enter a host name or IP, without http://"},
        {enabled("http", "two words", 8080), "message: Enter a host name or IP, without http://"},
        {enabled("http", "h?x", 0), "message: Enter a host name or IP, without http://"},
        {enabled("http", "h#x", 8080), "message: Enter a host name or IP, without http://"},
        {enabled("http", "h", 0), "message: Proxy port is required"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.in), c.out) << c.in.scheme << " " << c.in.host;
}

TEST(DescribeProxy, ShowsSchemeHostAndPortButNeverCredentials) {
    ProxySettings off = enabled("ftp", "", 0);
    off.enabled = false;
    EXPECT_EQ(describe_proxy(off), "off");
    // Being invalid is reported together with its reason, and differs from "off".
    EXPECT_EQ(describe_proxy(enabled("HTTP", "h", 0)), "invalid (Proxy port is required)");
    // The user name and password are set on purpose, and must not appear in the text.
    EXPECT_EQ(describe_proxy(enabled(" Socks5 ", "[::1]", 1080, "ana", "pw")), "socks5://[::1]:1080");
    EXPECT_EQ(describe_proxy(enabled("https", "proxy.corp", 8443, "ana", "pw")), "https://proxy.corp:8443");
}

TEST(ReadProxySettings, AcceptsAnyOrderAndExtraMembersWithStrictTypes) {
    // The scheme is left out and falls back to "http", the unknown member "extra" is skipped, and
    // 65535 is the highest port accepted.
    auto r = read_proxy_settings(nlohmann::json::parse(
        R"({"port": 65535, "extra": [1], "username": "u", "enabled": true, "host": "h", "password": "p"})"));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, enabled("http", "h", 65535, "u", "p"));
    EXPECT_EQ(*read_proxy_settings(nlohmann::json::object()), default_proxy_settings());

    struct Case { const char* in; const char* error; };
    // An explicit null is an error, unlike a missing member, and nothing is converted: "true" is
    // no boolean and "80" no port. Whole numbers out of range are invalid values, while 80.5 is an
    // invalid type.
    const Case cases[] = {
        {"null", "invalid type: null, expected struct ProxySettings"},
        {"\"x\"", "invalid type: string \"x\", expected struct ProxySettings"},
        {R"({"host": null})", "invalid type: null, expected a string"},
        {R"({"enabled": "true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"port": 65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"port": -1})", "invalid value: integer `-1`, expected u16"},
        {R"({"port": 80.5})", "invalid type: floating point `80.5`, expected u16"},
        {R"({"port": "80"})", "invalid type: string \"80\", expected u16"},
    };
    for (const auto& c : cases) {
        auto bad = read_proxy_settings(nlohmann::json::parse(c.in));
        // Stops here when a read succeeds unexpectedly, because the next line needs an error to
        // look at.
        ASSERT_FALSE(bad) << c.in;
        EXPECT_EQ(bad.error().message, c.error);
    }
}

}  // namespace
}  // namespace tobrisk
