#include "settings/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#ifndef TOBRISK_PROXY_TEST_URL
#define TOBRISK_PROXY_TEST_URL "https://www.fenwold.com"
#endif

namespace tobrisk {

const char* const kProxyTestUrl = TOBRISK_PROXY_TEST_URL;

namespace {

void ensure_curl_global() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlEasyCloser {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlSlistCloser {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlCloser {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct BodySink {
    CURL* handle = nullptr;
    ReadBody read = ReadBody::Yes;
    size_t max_bytes = 0;
    bool only_on_success = false;
    bool stopped = false;    // we ended the transfer on purpose after the headers
    bool too_large = false;  // the body passed max_bytes
    std::string body;
};

// libcurl calls this while the transfer runs; copy bytes only.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t n = size * count;
    bool unread = sink->read == ReadBody::No;
    if (!unread && sink->only_on_success) {
        long status = 0;
        curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
        unread = status < 200 || status > 299;
    }
    if (unread) {
        sink->stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (sink->body.size() + n > sink->max_bytes) {
        sink->too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    sink->body.append(data, n);
    return n;
}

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

// The address libcurl gets: scheme, host and port only.
std::string address_without_credentials(const ProxyAddress& p) {
    return p.scheme + "://" + bracketed(p.host) + ":" + std::to_string(p.port);
}

}  // namespace

Result<HttpClient> build_http_client(std::chrono::milliseconds time_limit, const ProxySettings& proxy,
                                     HttpClientOptions options) {
    ensure_curl_global();
    ProxyUrlResult checked = build_proxy_url(proxy);
    if (auto* m = std::get_if<ProxyMessage>(&checked)) return make_error(m->text);
    std::variant<std::monostate, ProxyAddress> client_proxy;
    if (auto* a = std::get_if<ProxyAddress>(&checked)) {
        // Let the URL parser judge the address now, so a host such as "[host:8080]" fails here.
        std::unique_ptr<CURLU, CurlUrlCloser> url(curl_url());
        if (!url) return make_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address_without_credentials(*a).c_str(),
                                    CURLU_NON_SUPPORT_SCHEME);
        if (rc != CURLUE_OK) return make_error(curl_url_strerror(rc));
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
    std::unique_ptr<CURL, CurlEasyCloser> h(curl_easy_init());
    if (!h) return make_error(curl_easy_strerror(CURLE_FAILED_INIT));
    CURL* c = h.get();
    char error_text[CURL_ERROR_SIZE] = {0};
    BodySink sink;
    sink.handle = c;
    sink.read = read_body;
    sink.max_bytes = request.max_body_bytes;
    sink.only_on_success = request.body_only_on_success;
    std::unique_ptr<curl_slist, CurlSlistCloser> headers;

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(m_time_limit.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (!m_options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, m_options.ca_file.c_str());
    if (!m_options.proxy_ca_file.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, m_options.proxy_ca_file.c_str());
    }

    std::string proxy_address;
    if (const auto* p = std::get_if<ProxyAddress>(&m_proxy)) {
        proxy_address = address_without_credentials(*p);
        curl_easy_setopt(c, CURLOPT_PROXY, proxy_address.c_str());
        // The application proxy serves every request; no_proxy from the environment does not apply.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");
        if (!p->username.empty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, p->username.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, p->password.c_str());
        }
    }
    // Without an application proxy libcurl follows http_proxy, https_proxy, all_proxy, no_proxy.

    if (body) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
        headers.reset(curl_slist_append(nullptr, ("Content-Type: " + *content_type).c_str()));
    }
    for (const std::string& header : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (!grown) return make_error(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        (void)headers.release();
        headers.reset(grown);
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (sink.too_large) {
        return make_error("the response body is larger than " + std::to_string(request.max_body_bytes) + " bytes");
    }
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.stopped && status > 0)) {
        std::string text = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(rc));
        return make_error(scrubbed(std::move(text), m_proxy));
    }
    HttpResponse response;
    response.status = status;
    response.body = std::move(sink.body);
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
