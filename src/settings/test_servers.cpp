/*
 * Each server runs one acceptor thread that polls the listening socket and hands every accepted
 * connection to its own worker thread, which calls the subclass's serve() and then closes the
 * descriptor. Workers log what they read through record(), and a test reads it back with seen().
 * The helpers take a descriptor plus an optional SSL object, so the same request code serves plain
 * and TLS connections. Both proxies finish their handshake, then hand the two sockets to
 * pipe_both(). Constructors start the threads last and destructors stop them first, because
 * workers use subclass members.
 */
#include "settings/test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tobrisk::testing {
namespace {

EVP_PKEY* make_key() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("key");
    return key;
}

// Builds and signs a certificate the caller must free. With a null issuer and issuer key it is
// self-signed: its own subject becomes the issuer name and its own key signs.
X509* make_cert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY* issuer_key, bool ca, long serial) {
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Starts an hour in the past, so a small clock difference does not make the certificate not
    // yet valid; it ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
    X509_set_pubkey(cert, key);
    // This pointer refers to the name inside the certificate, so adding the entry edits the
    // certificate directly.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells the extension code whose keys to use: "hash" is computed from this
    // certificate's public key, which must be set already, and "keyid" is copied from the issuer's
    // subject key identifier, so the authority has to be built first.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    };
    if (ca) {
        add(NID_basic_constraints, "critical,CA:TRUE");
        add(NID_key_usage, "critical,keyCertSign,cRLSign");
        add(NID_subject_key_identifier, "hash");
    } else {
        add(NID_basic_constraints, "CA:FALSE");
        add(NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        add(NID_ext_key_usage, "serverAuth");
        add(NID_authority_key_identifier, "keyid");
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256());
    return cert;
}

// Loops because one write may take only part of the data. Returns false once the peer is gone or
// the write fails; empty data succeeds without a write.
bool send_all(int fd, SSL* ssl, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error return instead of a SIGPIPE
        // that would end the test process.
        int n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                    : static_cast<int>(::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads up to the blank line that ends a request head.
std::string read_head(int fd, SSL* ssl) {
    std::string head;
    char c;
    // Reading a byte at a time leaves whatever follows the blank line unread, for the body loop or
    // the tunnel to pick up. A close or error gives an empty string; a head that reaches 65536
    // bytes is returned as it stands.
    while (head.size() < 65536 && head.find("\r\n\r\n") == std::string::npos) {
        int n = ssl ? SSL_read(ssl, &c, 1) : static_cast<int>(::recv(fd, &c, 1, 0));
        if (n <= 0) return {};
        head.push_back(c);
    }
    return head;
}

// Fills the whole buffer or returns false. A length of zero succeeds without reading, which the
// SOCKS code relies on for empty fields.
bool read_exact(int fd, void* buf, size_t len) {
    auto* p = static_cast<char*>(buf);
    while (len > 0) {
        ssize_t n = ::recv(fd, p, len, 0);
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// Returns a connected descriptor that the caller closes, or -1.
int connect_loopback(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies bytes both ways until one side closes or the server stops; `a` may speak TLS.
void pipe_both(int a, SSL* a_ssl, int b, const std::atomic<bool>& stopping) {
    char buf[16384];
    while (!stopping) {
        // TLS may already hold decrypted bytes taken off the socket, which poll() cannot see;
        // waiting on the socket then could stall with data in hand.
        bool a_ready = a_ssl && SSL_pending(a_ssl) > 0;
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // The 100 ms timeout bounds how long a quiet tunnel takes to notice `stopping`. When
        // poll() is skipped, both revents stay 0, so `b` waits for a later round.
        int r = a_ready ? 0 : ::poll(fds, 2, 100);
        if (r < 0) return;
        // Hang-up and error count as readable, so the read below reports the close and ends the
        // loop.
        if (a_ready || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            int n = a_ssl ? SSL_read(a_ssl, buf, sizeof buf) : static_cast<int>(::recv(a, buf, sizeof buf, 0));
            if (n <= 0) return;
            if (!send_all(b, nullptr, std::string(buf, static_cast<size_t>(n)))) return;
        }
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = ::recv(b, buf, sizeof buf, 0);
            if (n <= 0) return;
            if (!send_all(a, a_ssl, std::string(buf, static_cast<size_t>(n)))) return;
        }
    }
}

std::string base64(const std::string& in) {
    // Four characters for every started group of three bytes, plus the terminating NUL that
    // EVP_EncodeBlock writes. Five bytes need 4 * 2 + 1 = 9; the returned length, 8, then trims
    // the NUL.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// `name` must be given in lower case, since only the head is lowered. A missing header and an
// empty result look the same to callers.
std::string header_value(const std::string& head, const std::string& name) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break ties the match to the start of a header line, so the request line and
    // text inside other values do not match.
    std::string key = "\r\n" + name + ":";
    size_t at = lower.find(key);
    if (at == std::string::npos) return {};
    // Lowering keeps the length, so offsets found in `lower` also fit `head`. The value is cut
    // from `head` to keep its case, which Base64 credentials need.
    size_t start = head.find_first_not_of(' ', at + key.size());
    size_t end = head.find("\r\n", start);
    return head.substr(start, end - start);
}

}  // namespace

TestAuthority::TestAuthority(const std::string& folder) {
    EVP_PKEY* ca_key = make_key();
    X509* ca = make_cert(ca_key, "Tobrisk Test Authority", nullptr, nullptr, true, 1);
    EVP_PKEY* key = make_key();
    X509* cert = make_cert(key, "127.0.0.1", ca, ca_key, false, 2);
    // Only the authority's certificate goes to disk; its key is freed below and exists nowhere
    // else.
    m_ca_file = folder + "/test-ca.pem";
    FILE* f = std::fopen(m_ca_file.c_str(), "wb");
    PEM_write_X509(f, ca);
    std::fclose(f);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_add1_chain_cert(ctx, ca);
    SSL_CTX_use_PrivateKey(ctx, key);
    m_ctx = ctx;
    // The context holds its own references to the certificates and the key, so these frees drop
    // only the local ones.
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(ca_key);
}

TestAuthority::~TestAuthority() { SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx)); }

LoopbackServer::LoopbackServer() {
    m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(m_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port is left at 0, so the kernel picks a free one and getsockname() below reads it back.
    // Servers can thus run side by side without agreeing on ports.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen_fd, 16) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    socklen_t len = sizeof addr;
    ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

// Does not join the threads: by now the subclass part is gone, so stop() must already have run in
// the subclass destructor.
LoopbackServer::~LoopbackServer() = default;

void LoopbackServer::start() {
    m_acceptor = std::thread([this] {
        while (!m_stopping) {
            pollfd p{m_listen_fd, POLLIN, 0};
            // Waking every 50 ms lets the loop see m_stopping even when nobody connects.
            if (::poll(&p, 1, 50) <= 0) continue;
            int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(m_mutex);
            m_workers.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    });
}

// The acceptor is joined first, so no worker can be added while the list is being joined. A worker
// blocked in a read returns only when its client sends or closes, so clients should be closed
// before the server is destroyed.
void LoopbackServer::stop() {
    m_stopping = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    std::lock_guard lock(m_mutex);
    for (auto& w : m_workers) w.join();
    m_workers.clear();
    ::close(m_listen_fd);
}

std::vector<std::string> LoopbackServer::seen() const {
    std::lock_guard lock(m_seen_mutex);
    return m_seen;
}

// Uses a separate mutex from the worker list: stop() holds m_mutex while joining workers, and a
// worker that needed it here would deadlock.
void LoopbackServer::record(std::string text) {
    std::lock_guard lock(m_seen_mutex);
    m_seen.push_back(std::move(text));
}

// The authority is borrowed, not owned, and must outlive the server.
OriginServer::OriginServer(const TestAuthority* tls) : m_tls(tls) { start(); }
OriginServer::~OriginServer() { stop(); }

// May be called while the server runs; a later body for the same path replaces the earlier one.
void OriginServer::serve_file(const std::string& path, std::string body) {
    std::lock_guard lock(m_files_mutex);
    m_files[path] = std::move(body);
}

// Returns a copy, so the lock is not held while the reply is sent.
std::optional<std::string> OriginServer::file(const std::string& path) const {
    std::lock_guard lock(m_files_mutex);
    auto it = m_files.find(path);
    if (it == m_files.end()) return std::nullopt;
    return it->second;
}

void OriginServer::serve(int fd) {
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(static_cast<SSL_CTX*>(m_tls->server_context()));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) <= 0) {
            SSL_free(ssl);
            return;
        }
    }
    // One connection can carry several requests; the loop ends when the client closes or a send
    // fails.
    for (;;) {
        std::string head = read_head(fd, ssl);
        if (head.empty()) break;
        std::string length = header_value(head, "content-length");
        if (!length.empty()) {
            std::string body(std::stoul(length), '\0');
            for (char& ch : body) {
                int n = ssl ? SSL_read(ssl, &ch, 1) : static_cast<int>(::recv(fd, &ch, 1, 0));
                if (n <= 0) break;
            }
            head += body;
        }
        // Recorded after the body is appended, so seen() shows both, and before the reply, so a
        // client that has its answer will find its request there.
        record(head);
        // "GET /a?x=1 HTTP/1.1" becomes "/a?x=1 HTTP/1.1", then "/a?x=1", then "/a".
        std::string path = head.substr(head.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        path = path.substr(0, path.find('?'));
        std::string status = "200 OK", extra, body = "hello";
        // Registered files are looked up first, so they override the built-in paths.
        if (auto served = file(path)) {
            body = std::move(*served);
        } else if (path == "/stall") {
            while (!stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            break;
        } else if (path.starts_with("/status/")) {
            status = path.substr(8) + " Status";
        } else if (path.starts_with("/redirect/")) {
            // "/redirect/2" answers 302 to "/redirect/1", and so on until "/redirect/0" keeps the
            // default 200, so N is the number of hops.
            int n = std::stoi(path.substr(10));
            if (n > 0) {
                status = "302 Found";
                extra = "Location: /redirect/" + std::to_string(n - 1) + "\r\n";
            }
        }
        std::string reply = "HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
        if (!send_all(fd, ssl, reply)) break;
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
}

ConnectProxy::ConnectProxy(std::string user, std::string password, const TestAuthority* tls)
    : m_expected_authorization("Basic " + base64(user + ":" + password)), m_tls(tls) {
    start();
}
ConnectProxy::~ConnectProxy() { stop(); }

void ConnectProxy::serve(int fd) {
    if (!m_tls) return tunnel(fd, nullptr);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_tls->server_context()));
    SSL_set_fd(ssl, fd);
    // A failed handshake skips both the tunnel and the shutdown; the SSL object is freed either
    // way.
    if (SSL_accept(ssl) > 0) {
        tunnel(fd, ssl);
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}

void ConnectProxy::tunnel(int fd, SSL* ssl) {
    std::string head = read_head(fd, ssl);
    if (head.empty()) return;
    // Recorded before the checks, so refused requests appear in seen() too.
    record(head);
    if (!head.starts_with("CONNECT ")) {
        send_all(fd, ssl, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // Compares the whole value exactly, including the case of "Basic".
    if (header_value(head, "proxy-authorization") != m_expected_authorization) {
        send_all(fd, ssl,
                 "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n"
                 "Content-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    std::string target = head.substr(8, head.find(' ', 8) - 8);
    std::string host = target.substr(0, target.rfind(':'));
    if (host != "127.0.0.1" && host != "localhost") {
        send_all(fd, ssl, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    int upstream = connect_loopback(static_cast<uint16_t>(std::stoi(target.substr(target.rfind(':') + 1))));
    if (upstream < 0) {
        send_all(fd, ssl, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    // No Content-Length here: everything after the blank line is tunnel data.
    send_all(fd, ssl, "HTTP/1.1 200 Connection established\r\n\r\n");
    pipe_both(fd, ssl, upstream, stopping_flag());
    ::close(upstream);
}

Socks5Proxy::Socks5Proxy(std::string user, std::string password)
    : m_user(std::move(user)), m_password(std::move(password)) {
    start();
}
Socks5Proxy::~Socks5Proxy() { stop(); }

void Socks5Proxy::serve(int fd) {
    unsigned char hello[2];
    if (!read_exact(fd, hello, 2) || hello[0] != 5) return;
    // The second greeting byte is the number of methods that follow; with zero, the search below
    // fails and the client is refused.
    std::string methods(hello[1], '\0');
    if (!read_exact(fd, methods.data(), methods.size())) return;
    if (methods.find('\x02') == std::string::npos) {
        // The explicit length of 2 is the pattern for all replies here, since several contain NUL
        // bytes that would cut a plain C string short.
        send_all(fd, nullptr, std::string("\x05\xFF", 2));
        return;
    }
    send_all(fd, nullptr, std::string("\x05\x02", 2));
    unsigned char ver_len[2];
    // The login exchange has its own version number, 1, unlike the 5 of the greeting.
    if (!read_exact(fd, ver_len, 2) || ver_len[0] != 1) return;
    std::string user(ver_len[1], '\0');
    if (!read_exact(fd, user.data(), user.size())) return;
    unsigned char plen;
    if (!read_exact(fd, &plen, 1)) return;
    std::string password(plen, '\0');
    if (!read_exact(fd, password.data(), password.size())) return;
    if (user != m_user || password != m_password) {
        record("auth refused");
        send_all(fd, nullptr, std::string("\x01\x01", 2));
        return;
    }
    send_all(fd, nullptr, std::string("\x01\x00", 2));
    unsigned char req[4];
    // Only command 1, CONNECT, is served; others are dropped without a reply.
    if (!read_exact(fd, req, 4) || req[1] != 1) return;
    std::string host;
    if (req[3] == 1) {
        unsigned char ip[4];
        if (!read_exact(fd, ip, 4)) return;
        host = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
               std::to_string(ip[3]);
    } else if (req[3] == 3) {
        unsigned char len;
        if (!read_exact(fd, &len, 1)) return;
        host.assign(len, '\0');
        if (!read_exact(fd, host.data(), len)) return;
    } else {
        return;
    }
    unsigned char port_bytes[2];
    if (!read_exact(fd, port_bytes, 2)) return;
    // The port arrives high byte first: 0x1F, 0x90 gives 8080.
    uint16_t port = static_cast<uint16_t>(port_bytes[0] << 8 | port_bytes[1]);
    // Logs for example "domain localhost 8080", which shows whether the client left name
    // resolution to the proxy. Targets refused below are logged as well.
    record((req[3] == 1 ? "ipv4 " : "domain ") + host + " " + std::to_string(port));
    int upstream = (host == "127.0.0.1" || host == "localhost") ? connect_loopback(port) : -1;
    const std::string bound("\x00\x01\x7f\x00\x00\x01\x00\x00", 8);
    if (upstream < 0) {
        send_all(fd, nullptr, std::string("\x05\x02", 2) + bound);
        return;
    }
    send_all(fd, nullptr, std::string("\x05\x00", 2) + bound);
    pipe_both(fd, nullptr, upstream, stopping_flag());
    ::close(upstream);
}

}  // namespace tobrisk::testing
