// libcurl and its TLS libraries live in a module of their own (libtobrisk-net.so, beside the
// program), loaded with the first network request rather than at every start. The HTTP client
// reaches it through this table.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/result.h"
#include "settings/http_client.h"

namespace tobrisk {

/// The module's file name; it is looked for in the folder of the running program.
inline constexpr const char* kNetModuleName = "libtobrisk-net.so";

/// One request as the client has settled it; the proxy address carries no credentials.
struct HttpTransfer {
    const std::string& url;
    const std::string* content_type = nullptr;  // with body: a POST
    const std::string* body = nullptr;
    ReadBody read_body = ReadBody::Yes;
    const HttpGetRequest& request;
    std::chrono::milliseconds time_limit;
    const HttpClientOptions& options;
    std::string proxy_address;  // empty: the proxy environment variables
    std::string proxy_username, proxy_password;
};

struct NetTransport {
    /// Empty when libcurl's URL parser accepts `address`, else its text.
    std::string (*address_refusal)(const std::string& address);
    /// Runs the transfer; fails with libcurl's own error text (not yet scrubbed of credentials).
    Result<HttpResponse> (*perform)(const HttpTransfer& transfer);
};

/// The table, the module being loaded on the first call; or why it could not be loaded.
Result<const NetTransport*> net_transport();

}  // namespace tobrisk

// The one symbol the module exports. Programs that link the transport itself (the tests) use it
// without loading the module.
extern "C" const tobrisk::NetTransport* tobrisk_net_transport_entry();
