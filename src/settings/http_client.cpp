#include "settings/http_client.h"

#include "settings/net_module.h"

#ifndef TOBRISK_PROXY_TEST_URL
#define TOBRISK_PROXY_TEST_URL "https://www.fenwold.com"
#endif

namespace tobrisk {

const char* const kProxyTestUrl = TOBRISK_PROXY_TEST_URL;

namespace {

void replace_all(std::string& text, const std::string& needle) {
    if (needle.empty()) return;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 3)) {
        text.replace(at, needle.size(), "***");
    }
}

// Credentials never travel in the proxy address, but a client text must not echo them either.
std::string scrubbed(std::string text, const std::variant<std::monostate, ProxyAddress>& proxy) {
    if (const auto* p = std::get_if<ProxyAddress>(&proxy)) {
        if (!p->username.empty()) {
            replace_all(text, p->password);
            replace_all(text, percent_encode_credential(p->password));
            replace_all(text, p->username);
            replace_all(text, percent_encode_credential(p->username));
        }
    }
    return text;
}

std::string bracketed(const std::string& host) {
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// The address the transport gets: scheme, host and port only.
std::string address_without_credentials(const ProxyAddress& p) {
    return p.scheme + "://" + bracketed(p.host) + ":" + std::to_string(p.port);
}

}  // namespace

Result<HttpClient> build_http_client(std::chrono::milliseconds time_limit, const ProxySettings& proxy,
                                     HttpClientOptions options) {
    ProxyUrlResult checked = build_proxy_url(proxy);
    if (auto* m = std::get_if<ProxyMessage>(&checked)) return make_error(m->text);
    std::variant<std::monostate, ProxyAddress> client_proxy;
    if (auto* a = std::get_if<ProxyAddress>(&checked)) {
        // Let the URL parser judge the address now, so a host such as "[host:8080]" fails here.
        auto transport = net_transport();
        if (!transport) return transport.error();
        const std::string refusal = (*transport)->address_refusal(address_without_credentials(*a));
        if (!refusal.empty()) return make_error(refusal);
        client_proxy = *a;
    }
    return HttpClient(time_limit, std::move(client_proxy), std::move(options));
}

Result<HttpResponse> HttpClient::get(const std::string& url, ReadBody read_body) const {
    return perform(url, nullptr, nullptr, read_body, HttpGetRequest{});
}

Result<HttpResponse> HttpClient::get(const std::string& url, const HttpGetRequest& request) const {
    return perform(url, nullptr, nullptr, ReadBody::Yes, request);
}

Result<HttpResponse> HttpClient::post(const std::string& url, const std::string& content_type,
                                      const std::string& body) const {
    return perform(url, &content_type, &body, ReadBody::Yes, HttpGetRequest{});
}

Result<HttpResponse> HttpClient::perform(const std::string& url, const std::string* content_type,
                                         const std::string* body, ReadBody read_body,
                                         const HttpGetRequest& request) const {
    auto transport = net_transport();
    if (!transport) return transport.error();
    HttpTransfer transfer{url, content_type, body, read_body, request, m_time_limit, m_options, {}, {}, {}};
    if (const auto* p = std::get_if<ProxyAddress>(&m_proxy)) {
        transfer.proxy_address = address_without_credentials(*p);
        transfer.proxy_username = p->username;
        transfer.proxy_password = p->password;
    }
    auto response = (*transport)->perform(transfer);
    if (!response) return make_error(scrubbed(response.error().message, m_proxy));
    return response;
}

Result<std::string> test_proxy_connection(const ProxySettings& proxy, const std::string& url,
                                          std::chrono::milliseconds time_limit, HttpClientOptions options) {
    ProxyUrlResult checked = build_proxy_url(proxy);
    if (auto* m = std::get_if<ProxyMessage>(&checked)) return make_error(m->text);
    auto client = build_http_client(time_limit, proxy, std::move(options));
    if (!client) return client.error();
    auto response = client->get(url, ReadBody::No);
    if (!response) return make_error("Could not reach " + url + ": " + response.error().message);
    std::string description = describe_proxy(proxy);
    std::string route = description == "off"
                            ? "without an app proxy (system proxy still applies if configured)"
                            : "via " + description;
    return "Reached " + url + " (HTTP " + std::to_string(response->status) + ") " + route;
}

}  // namespace tobrisk
