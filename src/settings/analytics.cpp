/*
 * Builds a page view event as JSON and posts it with the identifier and secret in the query. The
 * outcome has three forms: Off when the configuration is incomplete, Sent on a 2xx answer, and an
 * error when the client, the transfer or the status fails.
 */
#include "settings/analytics.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "settings/settings_file.h"

#ifndef TOBRISK_ANALYTICS_MEASUREMENT_ID
// An empty default lets the code build without the setting and turns reporting off.
#define TOBRISK_ANALYTICS_MEASUREMENT_ID ""
#endif
#ifndef TOBRISK_ANALYTICS_API_SECRET
#define TOBRISK_ANALYTICS_API_SECRET ""
#endif

namespace tobrisk {
namespace {

// The static is filled once, on first use, so all reports of one run share the id. It is two
// numbers from 0 to 1999999999 joined by a dot, or "0.0" when libsodium cannot start.
std::string run_client_id() {
    static const std::string id = [] {
        if (sodium_init() < 0) return std::string("0.0");
        return std::to_string(randombytes_uniform(2000000000u)) + "." + std::to_string(randombytes_uniform(2000000000u));
    }();
    return id;
}

// Every byte but the unreserved ones as %XX, as a query value needs.
std::string url_escaped(const std::string& text) { return percent_encode_credential(text); }

}  // namespace

AnalyticsConfig build_analytics_config() {
    AnalyticsConfig c;
    c.measurement_id = TOBRISK_ANALYTICS_MEASUREMENT_ID;
    c.api_secret = TOBRISK_ANALYTICS_API_SECRET;
    return c;
}

Result<PageViewOutcome> report_page_view(const Platform& platform, const AnalyticsConfig& config,
                                         const std::string& page_path, const std::string& page_title,
                                         std::chrono::milliseconds time_limit, HttpClientOptions options) {
    // Comes before the settings are loaded and a client is built, so a report that is off does
    // neither.
    if (config.measurement_id.empty() || config.api_secret.empty()) return PageViewOutcome::Off;
    auto client = build_http_client(time_limit, load_settings(platform).proxy, std::move(options));
    if (!client) return client.error();
    nlohmann::json event = {
        {"client_id", run_client_id()},
        {"events", nlohmann::json::array({{{"name", "page_view"},
                                           {"params", {{"page_location", page_path}, {"page_title", page_title}}}}})},
    };
    // Unescaped, an "&" in a value would begin another parameter; "s&cret" is sent as "s%26cret".
    const std::string url = config.endpoint + "?measurement_id=" + url_escaped(config.measurement_id) +
                            "&api_secret=" + url_escaped(config.api_secret);
    // With `replace`, a title or path that is not valid UTF-8 is still sent; the default handler
    // would throw.
    auto response = client->post(url, "application/json",
                                 event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (!response) return response.error();
    // 204 counts as sent, while a 302 that reaches this point is an error.
    if (response->status < 200 || response->status >= 300) {
        return make_error("page view refused with HTTP " + std::to_string(response->status));
    }
    return PageViewOutcome::Sent;
}

}  // namespace tobrisk
