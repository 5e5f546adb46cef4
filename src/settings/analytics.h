// Page views reported from the native side, so no third-party script runs in the pages (which
// can call every native command). Off unless the build names a measurement identifier and secret.
#pragma once

#include <string>

#include "common/result.h"
#include "settings/http_client.h"

namespace tobrisk {

class Platform;

struct AnalyticsConfig {
    std::string measurement_id;  // empty: nothing is ever sent
    std::string api_secret;      // empty: nothing is ever sent
    std::string endpoint = "https://www.google-analytics.com/mp/collect";
};

/// The build's settings (TOBRISK_ANALYTICS_MEASUREMENT_ID, TOBRISK_ANALYTICS_API_SECRET).
AnalyticsConfig build_analytics_config();

enum class PageViewOutcome { Sent, Off };

/// Reports one page view through the one HTTP client, with the proxy stored in settings.json
/// and the 20-second limit. Blocking: a host calls it off its main thread. The client id is
/// random for each run of the program, so no identifier of the user is kept or sent.
Result<PageViewOutcome> report_page_view(const Platform& platform, const AnalyticsConfig& config,
                                         const std::string& page_path, const std::string& page_title,
                                         std::chrono::milliseconds time_limit = kNetworkTimeLimit,
                                         HttpClientOptions options = {});

}  // namespace tobrisk
