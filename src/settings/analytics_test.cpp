/*
 * Runs report_page_view against a local HTTPS server and reads back what that server saw. One test
 * shows that an incomplete configuration sends nothing, the other checks the request line, the
 * JSON body and the error for a refused report.
 */
#include "settings/analytics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "settings/test_servers.h"
#include "settings/test_support.h"

namespace tobrisk {
namespace {

using testing::FakePlatform;
using testing::OriginServer;
using testing::TempDir;
using testing::TestAuthority;

TEST(PageViewReport, IsOffWhileTheBuildNamesNoIdentifierOrSecret) {
    TempDir dir;
    TestAuthority authority(dir.path());
    // Declared after the authority it points to, so it is destroyed before it.
    OriginServer origin(&authority);
    FakePlatform platform(dir.path());
    const std::string endpoint = "https://127.0.0.1:" + std::to_string(origin.port()) + "/mp/collect";

    // Holds only for a test build that defines neither analytics macro.
    EXPECT_TRUE(build_analytics_config().measurement_id.empty()) << "a default build sends nothing";
    // Covers a missing identifier, a missing secret and both missing. Off is a successful result,
    // so the loop checks for success before comparing the value.
    for (const auto& config : {AnalyticsConfig{"", "s", endpoint}, AnalyticsConfig{"G-TEST", "", endpoint},
                               build_analytics_config()}) {
        auto r = report_page_view(platform, config, "/settings", "Tobrisk");
        ASSERT_TRUE(r);
        EXPECT_EQ(r.value(), PageViewOutcome::Off);
    }
    EXPECT_TRUE(origin.seen().empty());
}

TEST(PageViewReport, PostsOnePageViewToTheMeasurementEndpoint) {
    TempDir dir;
    TestAuthority authority(dir.path());
    OriginServer origin(&authority);
    FakePlatform platform(dir.path());
    // The space and the "&" are there to show the escaping in the request line.
    AnalyticsConfig config{"G-TEST 1", "s&cret", "https://127.0.0.1:" + std::to_string(origin.port()) + "/mp/collect"};

    // The client is given the test authority's certificate file for its connection to the local
    // server.
    auto r = report_page_view(platform, config, "/settings", "Tobrisk", std::chrono::seconds(5),
                              {authority.ca_file(), {}});
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(r.value(), PageViewOutcome::Sent);
    // An ASSERT, since the next line reads the first request and must not run on an empty list.
    ASSERT_EQ(origin.seen().size(), 1u);
    const std::string request = origin.seen()[0];
    EXPECT_TRUE(request.starts_with("POST /mp/collect?measurement_id=G-TEST%201&api_secret=s%26cret HTTP/1.1\r\n"))
        << request;
    // The body starts after the blank line that ends the headers; 4 is the length of "\r\n\r\n".
    auto body = nlohmann::json::parse(request.substr(request.find("\r\n\r\n") + 4));
    EXPECT_EQ(body["events"][0]["name"], "page_view");
    EXPECT_EQ(body["events"][0]["params"]["page_location"], "/settings");
    EXPECT_FALSE(body["client_id"].get<std::string>().empty());

    // The same server answers this path with 400, so the transfer itself succeeds and the error
    // comes from the status check.
    config.endpoint = "https://127.0.0.1:" + std::to_string(origin.port()) + "/status/400";
    auto refused = report_page_view(platform, config, "/", "Tobrisk", std::chrono::seconds(5), {authority.ca_file(), {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "page view refused with HTTP 400");
}

}  // namespace
}  // namespace tobrisk
