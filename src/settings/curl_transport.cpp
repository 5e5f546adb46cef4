// The network module's side of the HTTP client: everything that calls libcurl. Built into
// libtobrisk-net.so, and linked straight into the test programs.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "settings/net_module.h"

namespace tobrisk {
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

std::string address_refusal(const std::string& address) {
    ensure_curl_global();
    std::unique_ptr<CURLU, CurlUrlCloser> url(curl_url());
    if (!url) return curl_easy_strerror(CURLE_OUT_OF_MEMORY);
    CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME);
    return rc == CURLUE_OK ? std::string() : std::string(curl_url_strerror(rc));
}

Result<HttpResponse> perform(const HttpTransfer& t) {
    ensure_curl_global();
    std::unique_ptr<CURL, CurlEasyCloser> h(curl_easy_init());
    if (!h) return make_error(curl_easy_strerror(CURLE_FAILED_INIT));
    CURL* c = h.get();
    char error_text[CURL_ERROR_SIZE] = {0};
    BodySink sink;
    sink.handle = c;
    sink.read = t.read_body;
    sink.max_bytes = t.request.max_body_bytes;
    sink.only_on_success = t.request.body_only_on_success;
    std::unique_ptr<curl_slist, CurlSlistCloser> headers;

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(c, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(t.time_limit.count()));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (!t.options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.options.ca_file.c_str());
    if (!t.options.proxy_ca_file.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXY_CAINFO, t.options.proxy_ca_file.c_str());
    }

    if (!t.proxy_address.empty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, t.proxy_address.c_str());
        // The application proxy serves every request; no_proxy from the environment does not apply.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "");
        if (!t.proxy_username.empty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, t.proxy_username.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, t.proxy_password.c_str());
        }
    }
    // Without an application proxy libcurl follows http_proxy, https_proxy, all_proxy, no_proxy.

    if (t.body) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, t.body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body->size()));
        headers.reset(curl_slist_append(nullptr, ("Content-Type: " + *t.content_type).c_str()));
    }
    for (const std::string& header : t.request.headers) {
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
        return make_error("the response body is larger than " + std::to_string(t.request.max_body_bytes) + " bytes");
    }
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.stopped && status > 0)) {
        return make_error(error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(rc)));
    }
    HttpResponse response;
    response.status = status;
    response.body = std::move(sink.body);
    return response;
}

const NetTransport kCurlTransport{address_refusal, perform};

}  // namespace
}  // namespace tobrisk

extern "C" __attribute__((visibility("default"))) const tobrisk::NetTransport* tobrisk_net_transport_entry() {
    return &tobrisk::kCurlTransport;
}
