// The web application's files, carried in the executable as Brotli streams, and the host's
// answer to one web-view request for the application's own origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tobrisk {

struct AssetEntry {
    std::string_view path;               // "/" + path in the export folder, exact letter case
    std::span<const uint8_t> data;       // one complete Brotli stream
};

/// Read-only after construction; safe to use from any thread.
class AssetTable {
public:
    AssetTable() = default;
    /// `entries` need not be sorted; paths must be unique.
    AssetTable(std::vector<AssetEntry> entries, std::vector<std::string> script_hashes);

    /// The file's decompressed bytes; nothing for an unknown path or a broken stream.
    std::optional<std::vector<uint8_t>> get(std::string_view path) const;
    /// Every entry with its stored bytes, in table order.
    std::span<const AssetEntry> iterate() const { return m_entries; }
    /// The script hashes followed by the page's own hashes (there are none).
    std::vector<std::string> csp_hashes(std::string_view page_path) const;
    size_t size() const { return m_entries.size(); }

private:
    std::vector<AssetEntry> m_entries;  // sorted by path
    std::vector<std::string> m_script_hashes;
};

/// The table built from the web export at build time.
const AssetTable& embedded_asset_table();

struct AssetResponse {
    int status = 200;
    std::vector<uint8_t> body;
    std::string mime_type;
    std::vector<std::pair<std::string, std::string>> headers;
};

/// Answers one request. `url` is a full address of the application's origin or a path that
/// begins with "/"; `origin` is that origin (e.g. "tobrisk://app"), named in the CORS header.
AssetResponse serve_asset_request(const AssetTable& table, std::string_view url,
                                  std::string_view origin);

/// The MIME type for a body and its request path (exposed for tests).
std::string asset_mime_type(std::span<const uint8_t> body, std::string_view request_path);

}  // namespace tobrisk
