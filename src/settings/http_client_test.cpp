#include "settings/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "common/command_table.h"
#include "db/db_state.h"
#include "settings/settings.h"
#include "settings/test_servers.h"
#include "settings/test_support.h"

namespace tobrisk {
namespace {

using testing::ConnectProxy;
using testing::OriginServer;
using testing::Socks5Proxy;
using testing::TempDir;
using testing::TestAuthority;

const char* const kUser = "tobrisk-user-7f3a";
const char* const kPassword = "pw:S3cr3t@x y";
const char* const kRoute = "without an app proxy (system proxy still applies if configured)";

ProxySettings app_proxy(const std::string& scheme, uint16_t port, std::string user = kUser,
                        std::string password = kPassword) {
    ProxySettings p;
    p.enabled = true;
    p.scheme = scheme;
    p.host = "127.0.0.1";
    p.port = port;
    p.username = std::move(user);
    p.password = std::move(password);
    return p;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                              "no_proxy", "NO_PROXY"}) {
            ::unsetenv(v);
        }
    }
    void TearDown() override { SetUp(); }

    std::string origin_url(const std::string& path = "/") const {
        return "https://127.0.0.1:" + std::to_string(origin.port()) + path;
    }
    HttpClientOptions trusted() const { return {authority.ca_file(), {}}; }

    TempDir dir;
    TestAuthority authority{dir.path()};
    OriginServer origin{&authority};
};

TEST_F(HttpClientTest, FetchesOverTlsOnlyFromATrustedCertificate) {
    auto client = build_http_client(std::chrono::seconds(5), default_proxy_settings(), trusted());
    ASSERT_TRUE(client);
    auto r = client->get(origin_url());
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "hello");
    ASSERT_FALSE(origin.seen().empty());
    EXPECT_TRUE(origin.seen().back().starts_with("GET / HTTP/1.1\r\n"));
    EXPECT_EQ(origin.seen().back().find("User-Agent"), std::string::npos) << "no header of the program's own";

    auto untrusted = build_http_client(std::chrono::seconds(5), default_proxy_settings())->get(origin_url());
    ASSERT_FALSE(untrusted);
    EXPECT_NE(untrusted.error().message.find("certificate"), std::string::npos) << untrusted.error().message;
}

TEST_F(HttpClientTest, AnyStatusCountsAsReachedAndRedirectsStopAfterTen) {
    struct Case { std::string path; std::string answer; };
    const Case cases[] = {
        {"/", "Reached " + origin_url("/") + " (HTTP 200) " + kRoute},
        {"/status/404", "Reached " + origin_url("/status/404") + " (HTTP 404) " + kRoute},
        {"/status/503", "Reached " + origin_url("/status/503") + " (HTTP 503) " + kRoute},
        {"/redirect/10", "Reached " + origin_url("/redirect/10") + " (HTTP 200) " + kRoute},
        {"/redirect/11", "Could not reach " + origin_url("/redirect/11") + ": Maximum (10) redirects followed"},
    };
    ProxySettings off = app_proxy("ftp", 0);
    off.enabled = false;  // a disabled record is not validated
    for (const auto& c : cases) {
        auto r = test_proxy_connection(off, origin_url(c.path), std::chrono::seconds(5), trusted());
        EXPECT_EQ(r ? r.value() : r.error().message, c.answer);
    }
}

TEST_F(HttpClientTest, AStalledServerEndsAtTheTimeLimit) {
    const auto started = std::chrono::steady_clock::now();
    auto r = test_proxy_connection(default_proxy_settings(), origin_url("/stall"), std::chrono::milliseconds(300),
                                   trusted());
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().message.starts_with("Could not reach " + origin_url("/stall") + ": ")) << r.error().message;
    EXPECT_NE(r.error().message.find("timed out"), std::string::npos) << r.error().message;
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(HttpClientTest, GoesThroughEachProxyKindWithCredentialsAndLeaksThemNowhere) {
    ConnectProxy http_proxy(kUser, kPassword);
    ConnectProxy tls_proxy(kUser, kPassword, &authority);
    Socks5Proxy socks(kUser, kPassword);
    // The application proxy serves every request, whatever no_proxy says.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    std::vector<std::string> texts;
    // Everything the client might print is scanned too; no ASSERT may leave the capture open.
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();

    struct Case { ProxySettings proxy; std::string url; std::string via; };
    const std::string local = "https://localhost:" + std::to_string(origin.port()) + "/";
    const Case cases[] = {
        {app_proxy("http", http_proxy.port()), origin_url(), "http://127.0.0.1:" + std::to_string(http_proxy.port())},
        {app_proxy("HTTPS", tls_proxy.port()), origin_url(), "https://127.0.0.1:" + std::to_string(tls_proxy.port())},
        {app_proxy(" SOCKS5 ", socks.port()), origin_url(), "socks5://127.0.0.1:" + std::to_string(socks.port())},
        {app_proxy("socks5h", socks.port()), local, "socks5h://127.0.0.1:" + std::to_string(socks.port())},
    };
    for (const auto& c : cases) {
        HttpClientOptions options{authority.ca_file(), authority.ca_file()};
        auto r = test_proxy_connection(c.proxy, c.url, std::chrono::seconds(5), options);
        EXPECT_EQ(r ? r.value() : r.error().message, "Reached " + c.url + " (HTTP 200) via " + c.via);
        texts.push_back(r ? r.value() : r.error().message);
    }
    EXPECT_EQ(http_proxy.seen().size(), 1u);
    EXPECT_TRUE(!http_proxy.seen().empty() && http_proxy.seen()[0].starts_with("CONNECT 127.0.0.1:" + std::to_string(origin.port())));
    EXPECT_EQ(tls_proxy.seen().size(), 1u);
    EXPECT_EQ(socks.seen(), (std::vector<std::string>{"ipv4 127.0.0.1 " + std::to_string(origin.port()),
                                                       "domain localhost " + std::to_string(origin.port())}));

    // Wrong credentials fail at the proxy; the failure texts name neither user nor password.
    for (const auto& wrong : {app_proxy("http", http_proxy.port(), kUser, "wrong-pw"),
                              app_proxy("socks5", socks.port(), kUser, "wrong-pw")}) {
        auto r = test_proxy_connection(wrong, origin_url(), std::chrono::seconds(5), trusted());
        EXPECT_FALSE(r);
        if (r) continue;
        EXPECT_TRUE(r.error().message.starts_with("Could not reach " + origin_url() + ": ")) << r.error().message;
        texts.push_back(r.error().message);
    }
    // The same through the command, as the page calls it.
    TempDir home;
    testing::FakePlatform platform(home.path());
    DbState db(home.path() + "/tobrisk.db");
    CommandContext ctx{db, platform};
    Json proxy_arg = {{"enabled", true}, {"scheme", "http"}, {"host", "127.0.0.1"}, {"port", http_proxy.port()},
                      {"username", kUser}, {"password", kPassword}};
    auto reply = dispatch_command(CommandCall{"settings_test_proxy", {{"proxy", proxy_arg}}, false}, ctx);
    EXPECT_FALSE(reply->ok) << "the proxy admits only loopback targets";
    texts.push_back(reply->value.dump());
    EXPECT_TRUE(dispatch_command(CommandCall{"settings_set_proxy", {{"proxy", proxy_arg}}, false}, ctx)->ok);
    // The file keeps the user name as entered; only the password is protected there.
    const std::string file = testing::read_text(settings_file_path(platform));
    EXPECT_EQ(file.find(kPassword), std::string::npos);
    EXPECT_EQ(file.find("S3cr3t"), std::string::npos);

    texts.push_back(::testing::internal::GetCapturedStdout());
    texts.push_back(::testing::internal::GetCapturedStderr());
    const std::string secrets[] = {kUser, kPassword, percent_encode_credential(kUser),
                                   percent_encode_credential(kPassword), "S3cr3t"};
    for (const auto& text : texts) {
        for (const auto& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
}

TEST_F(HttpClientTest, TheProxyEnvironmentServesWhenNoAppProxyIsSet) {
    ConnectProxy env_proxy("env-user", "env-pw");
    ::setenv("https_proxy", ("http://env-user:env-pw@127.0.0.1:" + std::to_string(env_proxy.port())).c_str(), 1);
    auto r = test_proxy_connection(default_proxy_settings(), origin_url(), std::chrono::seconds(5), trusted());
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value(), "Reached " + origin_url() + " (HTTP 200) " + kRoute);
    EXPECT_EQ(env_proxy.seen().size(), 1u);
}

TEST_F(HttpClientTest, AnAddressTheClientRefusesIsItsOwnErrorWithoutTheReachPrefix) {
    ProxySettings p = app_proxy("http", 8080);
    p.host = "127.0.0.1:3128";  // passes validation, written in brackets
    auto r = test_proxy_connection(p, origin_url(), std::chrono::seconds(5), trusted());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, curl_url_strerror(CURLUE_BAD_IPV6));
    EXPECT_EQ(test_proxy_connection(app_proxy("http", 0), origin_url()).error().message, "Proxy port is required");
}

}  // namespace
}  // namespace tobrisk
