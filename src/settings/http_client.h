// The one HTTP client of the program: every network request goes through build_http_client.
#pragma once

#include <chrono>
#include <string>
#include <variant>
#include <vector>

#include "common/result.h"
#include "settings/proxy.h"

namespace tobrisk {

/// Choices a caller (in practice a test) may add to the fixed ones.
struct HttpClientOptions {
    std::string ca_file;        // trusted roots instead of the system's (tests' own authority)
    std::string proxy_ca_file;  // the same for an https proxy
};

struct HttpResponse {
    long status = 0;
    std::string body;  // empty when the caller did not ask for it
};

enum class ReadBody { Yes, No };

/// A GET with the caller's own request headers and answer rules.
struct HttpGetRequest {
    std::vector<std::string> headers;   // each "Name: value"
    size_t max_body_bytes = 32u << 20;  // a longer body fails the request
    bool body_only_on_success = false;  // a status outside 200..299 ends the transfer unread
};

/// A client made for one request and dropped after it. Not thread-safe.
class HttpClient {
public:
    HttpClient(std::chrono::milliseconds time_limit, std::variant<std::monostate, ProxyAddress> proxy,
               HttpClientOptions options)
        : m_time_limit(time_limit), m_proxy(std::move(proxy)), m_options(std::move(options)) {}

    /// A GET: any response counts, whatever its status. Fails with the client's error text, from
    /// which the proxy credentials are removed.
    Result<HttpResponse> get(const std::string& url, ReadBody read_body = ReadBody::Yes) const;
    /// A GET by `request`'s rules; a body past its limit fails with a text that says so.
    Result<HttpResponse> get(const std::string& url, const HttpGetRequest& request) const;
    /// A POST of `body` with the given content type; the same rules as get.
    Result<HttpResponse> post(const std::string& url, const std::string& content_type,
                              const std::string& body) const;

private:
    Result<HttpResponse> perform(const std::string& url, const std::string* content_type,
                                 const std::string* body, ReadBody read_body,
                                 const HttpGetRequest& request) const;

    std::chrono::milliseconds m_time_limit;
    std::variant<std::monostate, ProxyAddress> m_proxy;  // none: the proxy environment variables
    HttpClientOptions m_options;
};

/// HTTP/1.1, certificate checks, at most 10 redirects (http and https only), `time_limit` for the
/// whole request, and the application proxy of `proxy` or else the proxy environment variables.
/// Fails with a validation message or the client's error text for an address it refuses.
Result<HttpClient> build_http_client(std::chrono::milliseconds time_limit, const ProxySettings& proxy,
                                     HttpClientOptions options = {});

inline constexpr std::chrono::milliseconds kNetworkTimeLimit{20000};

/// The maker's web site that the proxy test fetches.
extern const char* const kProxyTestUrl;

/// Fetches `url` through `proxy` and answers "Reached <url> (HTTP <status>) <route>", or
/// "Could not reach <url>: <error>", or the validation / client set-up text.
Result<std::string> test_proxy_connection(const ProxySettings& proxy, const std::string& url = kProxyTestUrl,
                                          std::chrono::milliseconds time_limit = kNetworkTimeLimit,
                                          HttpClientOptions options = {});

}  // namespace tobrisk
