// Loopback servers that the HTTP client tests start themselves: an origin (plain or TLS with a
// test authority), an HTTP CONNECT proxy that requires Basic credentials, and a SOCKS5 proxy
// with user name and password. Everything binds 127.0.0.1 only.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;

namespace tobrisk::testing {

/// A certificate authority made for one test run, and a server certificate it signed for
/// 127.0.0.1 and localhost. `ca_file` is a PEM file for the client to trust.
class TestAuthority {
public:
    explicit TestAuthority(const std::string& folder);
    ~TestAuthority();
    const std::string& ca_file() const { return m_ca_file; }
    void* server_context() const { return m_ctx; }  // SSL_CTX*

private:
    std::string m_ca_file;
    void* m_ctx = nullptr;
};

class LoopbackServer {
public:
    virtual ~LoopbackServer();
    uint16_t port() const { return m_port; }
    /// Every request line (or proxy request) this server saw, with its headers.
    std::vector<std::string> seen() const;

protected:
    LoopbackServer();
    void start();  // the subclass calls it at the end of its constructor
    void stop();   // and this at the start of its destructor
    virtual void serve(int fd) = 0;
    void record(std::string text);
    bool stopping() const { return m_stopping; }
    const std::atomic<bool>& stopping_flag() const { return m_stopping; }

private:
    int m_listen_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_workers;
    mutable std::mutex m_seen_mutex;
    std::vector<std::string> m_seen;
};

/// Answers by path: "/status/N" with status N, "/redirect/N" with a 302 to "/redirect/N-1"
/// ("/redirect/0" answers 200), "/stall" never answers, a path given to serve_file 200 with
/// its body, anything else 200 "hello".
class OriginServer final : public LoopbackServer {
public:
    explicit OriginServer(const TestAuthority* tls = nullptr);
    ~OriginServer() override;
    void serve_file(const std::string& path, std::string body);

private:
    void serve(int fd) override;
    std::optional<std::string> file(const std::string& path) const;
    const TestAuthority* m_tls;
    mutable std::mutex m_files_mutex;
    std::map<std::string, std::string> m_files;
};

/// An HTTP proxy that tunnels CONNECT requests to 127.0.0.1 after checking Basic credentials;
/// reached over TLS when given an authority.
class ConnectProxy final : public LoopbackServer {
public:
    ConnectProxy(std::string user, std::string password, const TestAuthority* tls = nullptr);
    ~ConnectProxy() override;

private:
    void serve(int fd) override;
    void tunnel(int fd, ssl_st* ssl);
    std::string m_expected_authorization;
    const TestAuthority* m_tls;
};

/// A SOCKS5 proxy that requires user name and password and connects to 127.0.0.1 only. It
/// records "ipv4 <port>" or "domain <name> <port>" for each request.
class Socks5Proxy final : public LoopbackServer {
public:
    Socks5Proxy(std::string user, std::string password);
    ~Socks5Proxy() override;

private:
    void serve(int fd) override;
    std::string m_user, m_password;
};

}  // namespace tobrisk::testing
